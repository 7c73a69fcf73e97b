#!/usr/bin/env bash
# Installs the Debian packages that korvel needs, and only those that are
# missing: a machine that has them all is left as it is.
#   tools/setup.sh program     what building the program needs (make demo, make install)
#   tools/setup.sh test        that, and what the tests and benchmarks need (make test)
#   tools/setup.sh SET pkg...  the same, plus extra packages (the reference scripts)
set -euo pipefail

set_name=${1:-test}
shift || true

# The program: compiler, build tools, the libraries it is built on.
packages=(
  g++ make cmake ninja-build ccache lld git
  python3   # tools/unity_alone.py: which files the batched build compiles alone
  libeigen3-dev libboost-math-dev libpugixml-dev libcli11-dev
  nlohmann-json3-dev libfmt-dev
  zlib1g-dev libzstd-dev libreadstat-dev  # compressed CSV; statistics packages' data files
)
case "$set_name" in
  program) ;;
  test)
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev
      libxml2-utils       # xmllint: the tests validate the PMML documents against their schema
      man-db groff-base   # the manual page is rendered with warnings on
      dpkg-dev            # dpkg-shlibdeps: the Debian package's dependencies
      gzip zstd           # the compressed data files of the tests
    )
    ;;
  *) echo "korvel setup: unknown package set '$set_name' (program or test)" >&2; exit 2 ;;
esac
# Extra packages may be requested by the caller (e.g. the reference scripts).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "korvel setup: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "korvel setup: need root (or sudo) to install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
