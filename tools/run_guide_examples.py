#!/usr/bin/env python3
"""Runs every KORVEL example of docs/user-guide.md on the data set of
examples/ that it is written for, and reports each one's exit status and
warnings: the guide's examples must run as the guide says, without errors and
without warnings.

    python3 tools/run_guide_examples.py [build/korvel]

A fenced block is an example when one of its lines begins with "KORVEL " and
it is not the command's synopsis; its data set is found from the response
variable of its first command. Files the examples write go to a scratch
directory.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KORVEL = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "korvel"))

# The response variable of an example's first command -> its data set.
DATA = {
    "Claims": ("insurance", []),
    "Days": ("quine", []),
    "Hwt": ("cats", []),
    "low": ("birthwt", []),
    "outcome": ("respiratory", []),
    "Sat": ("housing", ["--weight", "Freq"]),
}


def examples(text):
    for block in re.findall(r"```[a-z]*\n(.*?)```", text, re.S):
        lines = block.splitlines()
        commands = [l for l in lines if l.startswith("KORVEL ")]
        if not commands or "dependent [(" in block:
            continue
        yield block, commands[0].split()[1]


def main():
    with open(os.path.join(ROOT, "docs", "user-guide.md"), encoding="utf-8") as f:
        guide = f.read()
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for n, (block, response) in enumerate(examples(guide), 1):
            if response not in DATA:
                print(f"example {n}: no data set known for {response}")
                failures += 1
                continue
            name, extra = DATA[response]
            syntax = os.path.join(scratch, f"example{n}.sps")
            with open(syntax, "w", encoding="utf-8") as f:
                f.write(block)
            args = [KORVEL, "--no-progress", "--data", os.path.join(ROOT, "examples", name + ".csv"),
                    "--dictionary", os.path.join(ROOT, "examples", name + ".json"), *extra, syntax]
            run = subprocess.run(args, cwd=scratch, capture_output=True, text=True)
            problems = [l for l in run.stderr.splitlines() if l.startswith(("Error:", "Warning:"))]
            status = "ok" if run.returncode == 0 and not problems else "FAILED"
            if status != "ok":
                failures += 1
            print(f"example {n} ({name}, {block.splitlines()[0][:60]!r}): exit {run.returncode} {status}")
            for line in problems:
                print("    " + line)
    print(f"{failures} example(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
