#!/usr/bin/env bash
# Builds and runs every test: the suite in build/, then the suite under the sanitizers
# (scripts/sanitizers.sh) and every fuzz target over its corpus and for 30 seconds
# (scripts/fuzz.sh). LOGO_JOBS caps the build and test jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# The suite runs with HOME an empty folder of its own, which must stay empty: the runtime writes
# nothing but into its private temporary folder and the clipboard.
home=$(mktemp -d)
HOME=$home ctest --test-dir build --output-on-failure -j "${LOGO_JOBS:-$(nproc)}" --timeout 600
if [ -n "$(ls -A "$home")" ]; then
  echo "test.sh: the suite wrote into its empty HOME:" >&2
  find "$home" >&2
  exit 1
fi
rm -rf "$home"
bash scripts/sanitizers.sh
bash scripts/fuzz.sh
