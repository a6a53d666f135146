#!/usr/bin/env bash
# Builds and runs every test: the suite in build/, then the suite under the sanitizers
# (scripts/sanitizers.sh) and every fuzz target over its corpus and for 30 seconds
# (scripts/fuzz.sh). LOGO_JOBS caps the build and test jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "${LOGO_JOBS:-$(nproc)}" --timeout 600
bash scripts/sanitizers.sh
bash scripts/fuzz.sh
