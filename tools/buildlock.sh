#!/usr/bin/env bash
# Runs a command under the machine-wide build lock, first come first served:
# on a two-core machine shared by several checkouts, only one build or test
# run goes at a time, and waiting builds take their turns in arrival order
# (a bare flock wakes waiters in no particular order).
#   tools/buildlock.sh LOCKFILE command args...
set -euo pipefail
lock=$1
shift
queue="${lock}.queue"
mkdir -p "$queue"
ticket="$queue/$(date +%s%N).$$"
: > "$ticket"
# A waiter that is stopped gives up its turn and ends (a trap alone would keep
# it waiting for a turn it no longer holds a ticket for).
trap 'rm -f "$ticket"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
while :; do
  first=$(ls "$queue" | sort | head -n 1)
  [ "$queue/$first" = "$ticket" ] && break
  # A ticket whose process has gone is dropped.
  pid=${first##*.}
  if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then rm -f "$queue/$first"; fi
  sleep 1
done
flock "$lock" "$@"
