#!/usr/bin/env bash
# Builds the command-parser fuzzer with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs it when asked:
#
#   tools/fuzz/build_and_run.sh                 build only
#   tools/fuzz/build_and_run.sh 300             build, then fuzz for 300 seconds
#
# The corpus grows in build-fuzz/corpus (seeded from tools/fuzz/seeds);
# crashing inputs land in build-fuzz/ as crash-*. Not part of `make test`.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out/corpus"
parser=(CommandDescriptor CommandSpec CommandTokenizer KeywordMatcher OBS ParamDescriptor ParamObj
        ParserMessage ParserStrings SubComDescriptor SubComObj TokenInfoObj UniversalParser ValueReader
        VarSpecObj VEXA_DataSource VEXA_MissingValues VEXA_Variable VexaVarName)
sources=("$root/tests/host_procedure/ParserTestUtil.cpp" "$root/tools/fuzz/fuzz_command_parser.cpp")
for f in "${parser[@]}"; do sources+=("$root/host/procedure/$f.cpp"); done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -o "$out/fuzz_command_parser" "${sources[@]}" -lfmt
if [ "${1:-}" != "" ]; then
  cd "$out"
  ./fuzz_command_parser -max_total_time="$1" -max_len=4096 -timeout=10 \
    -dict="$root/tools/fuzz/command.dict" corpus "$root/tools/fuzz/seeds"
fi
