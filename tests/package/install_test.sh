#!/usr/bin/env bash
# The installed tree, as a user and a C++ project meet it: `cmake --install`
# of the build folder into a temporary prefix, then the program, its manual
# page, the guide and the examples there, and a consumer project that finds
# the library with find_package(korvel), links it and runs a model whose JSON
# output must equal the installed program's.
#   install_test.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for f in bin/korvel share/man/man1/korvel.1 share/doc/korvel/user-guide.md share/doc/korvel/README.md share/doc/korvel/LICENSE.vega \
         share/doc/korvel/examples/insurance.csv share/doc/korvel/examples/insurance.sps \
         include/korvel/frontend/KORVEL.h include/korvel/host/math/MCSymMatrix.h; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
config=$(find "$prefix" -path '*/cmake/korvel/korvelConfig.cmake' | head -n 1)
[ -n "$config" ] || fail "no CMake package file korvelConfig.cmake"
[ -n "$(find "$prefix" -name 'libkorvel_frontend.a')" ] || fail "the library archives are not installed"

# The installed program reports its version and runs the installed example.
"$prefix/bin/korvel" --version | grep -Eq '^korvel [0-9]+\.[0-9]+\.[0-9]+ \(revision [^)]+\)$' ||
  fail "unexpected --version line: $("$prefix/bin/korvel" --version)"
examples=$prefix/share/doc/korvel/examples
(cd "$examples" && "$prefix/bin/korvel" --no-progress --format json --data insurance.csv \
   --dictionary insurance.json insurance.sps) > "$work/example.json" || fail "the installed example does not run"
grep -q '"id": *"ParameterEstimates"' "$work/example.json" || fail "the example printed no parameter estimates"

# The manual page renders without a warning of man or groff.
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/korvel.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reports: $warnings"
MANWIDTH=80 man -l "$prefix/share/man/man1/korvel.1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "the manual page has no EXIT STATUS"

# A C++ project that links the installed library.
cmake -S "$source/tests/package/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "the consumer project does not configure"
cmake --build "$work/consumer" >/dev/null || fail "the consumer project does not build"
command='KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON LINK=LOG /PRINT FIT SOLUTION.'
"$work/consumer/consumer" "$examples/insurance.csv" "$command" > "$work/consumer.json" ||
  fail "the consumer's model failed"
"$prefix/bin/korvel" --no-progress --format json --data "$examples/insurance.csv" --threads 1 \
  --command "$command" > "$work/program.json"
cmp -s "$work/consumer.json" "$work/program.json" ||
  fail "the consumer's output differs from the program's: $(diff "$work/consumer.json" "$work/program.json" | head -n 5)"
echo "install test: passed"
