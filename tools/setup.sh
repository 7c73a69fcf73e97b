#!/usr/bin/env bash
# Installs the Debian packages that korvel needs, and only those that are
# missing: a machine that has them all is left as it is.
#   tools/setup.sh program     what building the program needs (make demo, make install)
#   tools/setup.sh test        that, and what the tests and benchmarks need (make test)
#   tools/setup.sh SET pkg...  the same, plus extra packages (the reference scripts)
# Both sets also fetch Vega's browser bundle, which the program inlines into
# HTML pages with figures (see the end of this script).
set -euo pipefail

set_name=${1:-test}
shift || true

# The program: compiler, build tools, the libraries it is built on.
packages=(
  g++ make cmake ninja-build ccache lld git
  python3   # tools/unity_alone.py: which files the batched build compiles alone
  libeigen3-dev libboost-math-dev libpugixml-dev libcli11-dev
  nlohmann-json3-dev libfmt-dev
  curl ca-certificates  # the Vega bundle below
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
      pybind11-dev python3-dev                # the Python package's extension module
      python3-numpy python3-pandas            # the Python package at run time
      python3-statsmodels python3-pytest      # its tests, against statsmodels
      nodejs              # the figures' specifications rendered headless by the same Vega bundle
      chromium            # the page with figures loaded headless: every figure drawn, nothing fetched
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "korvel setup: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "korvel setup: need root (or sudo) to install ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Vega, the plotting library of the HTML figures: the npm package's single
# browser bundle (build/vega.min.js, BSD-3-Clause) and its licence, kept in
# .deps/vega-VERSION/ of the source tree (CMakeLists.txt reads it from there
# and compiles it into the program; nothing is fetched at configure time or
# at run time). The tarball comes straight from the npm registry, pinned by
# version and checked against the registry's sha512 integrity before anything
# is unpacked. Debian ships Vega only as separate modules without the bundle.
vega_version=6.4.0
vega_integrity='rHXCq2LpEWCLMjXBEj7hocY9G0/i5TGYRayGGSj06VTF4+l2IG2Z7oeZKCjWbUh/7hTE/mVhbaOPB72wCElh6g=='
vega_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.deps/vega-$vega_version"
if [ ! -f "$vega_dir/vega.min.js" ] || [ ! -f "$vega_dir/LICENSE" ]; then
  echo "korvel setup: fetching Vega $vega_version (the figures' plotting library)" >&2
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  curl -fsSL --retry 3 -o "$work/vega.tgz" "https://registry.npmjs.org/vega/-/vega-$vega_version.tgz"
  expected=$(printf '%s' "$vega_integrity" | base64 -d | od -An -v -tx1 | tr -d ' \n')
  actual=$(sha512sum "$work/vega.tgz" | cut -d' ' -f1)
  if [ "$expected" != "$actual" ]; then
    echo "korvel setup: the Vega $vega_version tarball does not match its sha512 checksum; nothing was kept" >&2
    exit 1
  fi
  tar -xzf "$work/vega.tgz" -C "$work" package/build/vega.min.js package/LICENSE
  mkdir -p "$vega_dir.part"
  cp "$work/package/build/vega.min.js" "$work/package/LICENSE" "$vega_dir.part/"
  rm -rf "$vega_dir"
  mv "$vega_dir.part" "$vega_dir"
fi
