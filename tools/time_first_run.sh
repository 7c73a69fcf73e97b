#!/usr/bin/env bash
# What a newcomer waits for: `make demo` and then `make test` on a fresh clone
# of this repository, without the compiler cache, one after the other; prints
# the two times. The Debian packages are taken as installed (their download
# depends on the network, not on us): run `bash tools/setup.sh test` first.
# Builds take the machine-wide build lock: run this while no other build runs,
# or the wait is counted too.
#   tools/time_first_run.sh [REVISION]   (default: HEAD)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/korvel"
git -C "$work/korvel" checkout -q "$revision"
cd "$work/korvel"
export KORVEL_NO_CCACHE=1

seconds() { date +%s.%N; }
t0=$(seconds)
make demo > "$work/demo.log" 2>&1 || { tail -n 30 "$work/demo.log"; exit 1; }
t1=$(seconds)
make test > "$work/test.log" 2>&1 || { tail -n 30 "$work/test.log"; exit 1; }
t2=$(seconds)
summary=$(grep -E 'tests passed|tests failed' "$work/test.log" | tail -n 1)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v s="$summary" 'BEGIN {
  printf "make demo (to the first table): %d min %02d s\n", (b - a) / 60, (b - a) % 60
  printf "make test after it:             %d min %02d s  (%s)\n", (c - b) / 60, (c - b) % 60, s
}'
