#!/usr/bin/env bash
# Builds the Linux tool into build/quorvane; as root it installs cmake, g++
# and make where they are missing (as another user it names them and stops).
#   scripts/build.sh
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
need_packages cmake g++ make
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
