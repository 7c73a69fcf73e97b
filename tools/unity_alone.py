#!/usr/bin/env python3
"""The files that a batched (unity) build must compile alone: those that define
at file scope, in an anonymous namespace or as static, a name that another file
of the same library defines too, and those with a file-scope using-directive
(it would reach the files batched after them).

    unity_alone.py ROOT FOLDER...   one path a line, relative to ROOT

The reading is lexical (comments, strings and preprocessor lines removed,
braces counted), which is all these declarations need; a name it misses shows
as a redefinition error in the batched build."""
import re, sys, collections, pathlib

def strip(src):
    src = re.sub(r'(?m)^\s*#.*$', '', src)
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'/\*.*?\*/', '', src, flags=re.S)
    src = re.sub(r'"(\\.|[^"\\\n])*"', '""', src)
    src = re.sub(r"'(\\.|[^'\\\n])*'", "''", src)
    return src

def local_names(path):
    src = strip(path.read_text())
    names = set(); using = False
    depth = 0; anon_depths = []; ns_depths = []
    i = 0; stmt = ''
    tokens = re.finditer(r'namespace\s*\{|namespace\s+[\w:]+\s*\{|\{|\}|;', src)
    last = 0
    for m in tokens:
        text = src[last:m.start()]; last = m.end()
        t = m.group(0)
        stmt += text
        in_anon = bool(anon_depths) and depth == anon_depths[-1]
        at_file = depth == (ns_depths[-1] if ns_depths else 0)
        if t.startswith('namespace'):
            depth += 1
            if re.match(r'namespace\s*\{', t): anon_depths.append(depth)
            else: ns_depths.append(depth)
            stmt = ''; continue
        if t in ('{', ';'):
            s = ' '.join(stmt.split())
            if (in_anon or (at_file and re.match(r'(static|inline static)\b', s))) and s:
                if re.match(r'using namespace', s) and at_file: using = True
                m2 = re.search(r'(?:struct|class|enum class|enum|union)\s+(\w+)\s*(?::[^{]*)?$', s)
                if m2: names.add(m2.group(1))
                else:
                    m3 = re.search(r'(\w+)\s*(?:\[[^\]]*\])?\s*(?:\(.*\)\s*(?:const|noexcept|->.*)*\s*|=.*|\{.*)?$', s)
                    if m3 and not s.startswith('using') and not s.startswith('template<') or (m3 and s.startswith('template')):
                        m4 = re.match(r'.*?(\w+)\s*\(', s) if '(' in s and '=' not in s.split('(')[0] else None
                        name = m4.group(1) if m4 else re.match(r'.*?(\w+)\s*(?:\[[^\]]*\])?\s*(?:=|$)', s.split('{')[0])
                        name = name if isinstance(name, str) else (name.group(1) if name else None)
                        if name and name not in ('operator',): names.add(name)
            elif at_file and s.startswith('using namespace'):
                using = True
            stmt = ''
            if t == '{': depth += 1
            continue
        if t == '}':
            if anon_depths and depth == anon_depths[-1]: anon_depths.pop()
            if ns_depths and depth == ns_depths[-1]: ns_depths.pop()
            depth -= 1; stmt = ''
    return names, using

root = pathlib.Path(sys.argv[1])
for lib in sys.argv[2:]:
    files = sorted(p for p in (root / lib).rglob('*.cpp'))
    owners = collections.defaultdict(list); skip = set()
    for f in files:
        names, using = local_names(f)
        if using: skip.add(f)
        for n in names: owners[n].append(f)
    for n, fs in owners.items():
        if len(fs) > 1:
            for f in fs: skip.add(f)
    for f in sorted(skip): print(f.relative_to(root))
