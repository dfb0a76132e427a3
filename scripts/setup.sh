#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Does nothing when they
# are all present already, so repeated runs (and CI on a prepared machine) stay fast.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev lld ccache
  qt6-base-dev qt6-serialport-dev libqcustomplot-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  poppler-utils
  libmosquitto-dev libssl-dev libsqlite3-dev libsystemd-dev mosquitto mosquitto-clients openssl
  protobuf-compiler systemd
  help2man lintian dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages and not root: install them with apt-get as root." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
