#!/usr/bin/env python3
"""Writes a C++ source that holds a text file as one string literal.

    embed_text.py INPUT OUTPUT FUNCTION VERSION

The source defines `std::string_view FUNCTION()` (the text) and
`std::string_view FUNCTION##Version()` (VERSION). The text is meant to be
inlined into an HTML <script> element, so a text that holds "</script" is
refused: it would end the element early.
"""
import sys


def literal_lines(data: bytes, width: int = 96):
    line = []
    size = 0
    for b in data:
        if b == 0x5C:
            piece = "\\\\"
        elif b == 0x22:
            piece = '\\"'
        elif b == 0x3F:
            piece = "\\077"  # no "??" sequence reaches the compiler
        elif 0x20 <= b < 0x7F:
            piece = chr(b)
        else:
            piece = "\\%03o" % b  # always three digits: the next character never joins the escape
        line.append(piece)
        size += len(piece)
        if size >= width:
            yield '"' + "".join(line) + '"'
            line, size = [], 0
    if line:
        yield '"' + "".join(line) + '"'


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    source, target, function, version = sys.argv[1:]
    with open(source, "rb") as f:
        data = f.read()
    if b"</script" in data.lower():
        print(f"embed_text.py: {source} holds '</script' and cannot be inlined into a page", file=sys.stderr)
        return 1
    body = "\n".join(literal_lines(data))
    with open(target, "w", encoding="ascii") as f:
        f.write(f"// Generated at build time by tools/embed_text.py from {source}.\n")
        f.write("#include <string_view>\n\nnamespace {\nconstexpr char kText[] =\n")
        f.write(body if body else '""')
        f.write(";\n}  // namespace\n\n")
        f.write(f"std::string_view {function}() {{ return {{kText, sizeof kText - 1}}; }}\n")
        f.write(f'std::string_view {function}Version() {{ return "{version}"; }}\n')
    return 0


if __name__ == "__main__":
    sys.exit(main())
