#!/usr/bin/env bash
# Installs the Debian packages that building and testing korvel needs, and only
# those that are missing: a machine that has them all is left as it is.
set -euo pipefail

packages=(
  g++ make cmake
  libeigen3-dev libboost-math-dev libpugixml-dev libcli11-dev
  nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils  # xmllint: the tests validate the PMML documents against their schema
)
# Extra packages may be requested by the caller (e.g. the demo or the
# reference scripts): tools/setup.sh pkg1 pkg2 ...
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
