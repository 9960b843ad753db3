#!/usr/bin/env bash
# Installs what building and testing need, with apt-get, only where missing.
# Usage: scripts/setup.sh [--windows]   (--windows adds the mingw-w64 cross compiler and wine)
set -euo pipefail

packages=(g++ make cmake pkg-config libstb-dev libgtest-dev
          netpbm ffmpeg hyperfine libbenchmark-dev clang clang-tidy libclang-rt-14-dev)
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
