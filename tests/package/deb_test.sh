#!/usr/bin/env bash
# The Debian packages that `make package` makes: built with CPack from the build
# folder, `korvel` installs with dpkg, puts the program and its manual page
# where Debian keeps them, runs, and is removed without a trace. Needs root
# (and no korvel package already installed): skipped otherwise (exit 77).
#   deb_test.sh BUILD-DIR
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then echo "skipped: installing a package with dpkg needs root"; exit 77; fi
if dpkg-query -W -f='${Status}' korvel 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: a korvel package is installed on this machine already"; exit 77
fi
work=$(mktemp -d)
removed=0
cleanup() {
  [ "$removed" = 1 ] || dpkg -r korvel >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/korvel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no korvel_*.deb was made"
ls "$work"/libkorvel-dev_*.deb >/dev/null 2>&1 || fail "no libkorvel-dev_*.deb was made"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "the package names no shared-library dependencies"

# dpkg waits for no one: another installation holding its lock is waited out.
for _ in $(seq 60); do
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 && break
  grep -q 'lock' "$work/dpkg.log" || fail "dpkg -i failed: $(cat "$work/dpkg.log")"
  sleep 5
done
[ -x /usr/bin/korvel ] || fail "/usr/bin/korvel is not installed"
[ -f /usr/share/man/man1/korvel.1.gz ] || [ -f /usr/share/man/man1/korvel.1 ] || fail "the manual page is not installed"
/usr/bin/korvel --version | grep -q '^korvel ' || fail "the installed program does not run"
dpkg -r korvel >/dev/null || fail "dpkg -r failed"
removed=1
[ ! -e /usr/bin/korvel ] || fail "/usr/bin/korvel is left after dpkg -r"
dpkg-query -W -f='${Status}' korvel 2>/dev/null | grep -q 'install ok installed' && fail "korvel is still installed"
echo "package test: passed"
