#!/usr/bin/env bash
# Configures and builds into build/: everything, or only the targets named
# (bash scripts/build.sh logo-package builds what the Debian package holds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${LOGO_JOBS:-$(nproc)}" ${1:+--target "$@"}
