#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs one when asked:
#
#   command_parser  the command tokenizer and parser
#   csv_reader      the data-file (CSV) reader, whole and in pieces
#   dictionary      the dictionary (JSON) file reader with its data file
#   stat_file       statistics packages' data files (ReadStat's parsers)
#   compressed_csv  compressed CSV files (gzip, zstd) through the CSV reader
#
#   tools/fuzz/build_and_run.sh                      build all five
#   tools/fuzz/build_and_run.sh csv_reader 300       build, then fuzz csv_reader for 300 seconds
#   tools/fuzz/build_and_run.sh dictionary -runs=10000000
#                                                    ... for ten million inputs (any libFuzzer options)
#   tools/fuzz/build_and_run.sh 300                  the command parser for 300 seconds
#
# A run is one libFuzzer process (add -jobs=1 to have it in a child process
# that logs to fuzz-0.log); the corpus grows in
# build-fuzz/corpus/<target> (seeded from tools/fuzz/seeds/<target>, with the
# dictionary tools/fuzz/<target>.dict); inputs that break an invariant land in
# build-fuzz/ as crash-*. Installs clang and its fuzzer runtime through
# tools/setup.sh when they are missing. Not part of `make test`.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build-fuzz"
bash "$root/tools/setup.sh" test clang libclang-rt-14-dev

# The host/procedure files of the two reader targets (common) and of the parser target.
common=(CaseFileWriter AtomicFileWriter CsvMissingTokens CsvReader CsvTokenizer DataSetFile DictionaryFile VEXA_Case
        FastNumber FileBytes IndependentDataStore OBS ParserStrings Utf8Check VEXA_DataSource VEXA_MissingValues
        VEXA_Variable VexaVarName CsvRecordBlocks CompressedFileStream DataFileFormat StatDataFile StatDataFileWriter
        ReadAheadSource MappedFileFaults OutputTarget MCMemoryShortage)
parser=(CommandDescriptor CommandSpec CommandTokenizer KeywordMatcher OBS ParamDescriptor ParamObj ParserMessage
        ParserStrings SubComDescriptor SubComObj TokenInfoObj UniversalParser ValueReader VarSpecObj VEXA_DataSource
        VEXA_MissingValues VEXA_Variable VexaVarName)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I"$root"
       -I/usr/include/eigen3)

# The sources of each target: its own files, then host files by name,
# wherever they sit under host/.
procedure_sources() {
  local name path
  for name in "$@"; do
    path="$(cd "$root" && find host -name "$name.cpp" | head -1)"
    [ -n "$path" ] || { echo "build_and_run.sh: no host source $name.cpp" >&2; exit 1; }
    printf '%s ' "$path"
  done
}
declare -A target_sources
target_sources[command_parser]="tools/fuzz/fuzz_command_parser.cpp tests/host_procedure/ParserTestUtil.cpp
  $(procedure_sources "${parser[@]}")"
target_sources[csv_reader]="tools/fuzz/fuzz_csv_reader.cpp tools/fuzz/fuzz_check.cpp
  $(procedure_sources "${common[@]}")"
target_sources[dictionary]="tools/fuzz/fuzz_dictionary.cpp tools/fuzz/fuzz_check.cpp
  $(procedure_sources "${common[@]}")"
target_sources[stat_file]="tools/fuzz/fuzz_stat_file.cpp tools/fuzz/fuzz_check.cpp
  $(procedure_sources "${common[@]}")"
target_sources[compressed_csv]="tools/fuzz/fuzz_compressed_csv.cpp tools/fuzz/fuzz_check.cpp
  $(procedure_sources "${common[@]}")"
object_of() { echo "$out/obj/$(echo "$1" | tr / _).o"; }

# An object is rebuilt when its source or any header of ours is newer. The
# stale ones are compiled under the machine's build lock, taken once, two at
# a time, like every other build here.
mkdir -p "$out/obj"
newest_header="$(find "$root/host" "$root/tools/fuzz" "$root/tests/host_procedure" -name '*.h' -printf '%T@\n' |
                 sort -n | tail -1 | cut -d. -f1)"
stale=()
for src in $(printf '%s\n' "${target_sources[@]}" | tr ' ' '\n' | sort -u); do
  obj="$(object_of "$src")"
  if [ ! -f "$obj" ] || [ "$root/$src" -nt "$obj" ] || [ "$(stat -c %Y "$obj")" -lt "$newest_header" ]; then
    stale+=("$src")
  fi
done
if [ ${#stale[@]} -gt 0 ]; then
  export root out
  printf '%s\n' "${stale[@]}" |
    flock /tmp/korvel-build.lock xargs -P 2 -I{} sh -c \
      'clang++ "$@" -c "$root/{}" -o "$out/obj/$(echo {} | tr / _).o"' sh "${flags[@]}"
fi
for target in command_parser csv_reader dictionary stat_file compressed_csv; do
  objs=()
  for src in ${target_sources[$target]}; do objs+=("$(object_of "$src")"); done
  clang++ -fsanitize=fuzzer,address,undefined -o "$out/fuzz_$target" "${objs[@]}" -lfmt -lreadstat -lzstd -lz
done

[ $# -eq 0 ] && exit 0
target=command_parser
case "$1" in
  command_parser|csv_reader|dictionary|stat_file|compressed_csv) target="$1"; shift ;;
esac
args=()
for a in "$@"; do
  if [[ "$a" =~ ^[0-9]+$ ]]; then args+=("-max_total_time=$a"); else args+=("$a"); fi
done
mkdir -p "$out/corpus/$target"
cd "$out"
dict=()
[ -f "$root/tools/fuzz/$target.dict" ] && dict=(-dict="$root/tools/fuzz/$target.dict")
exec "./fuzz_$target" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  "${dict[@]}" "${args[@]}" "corpus/$target" "$root/tools/fuzz/seeds/$target"
