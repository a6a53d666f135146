#!/usr/bin/env bash
# The test command: builds everything into build/ and runs the whole suite with HOME an empty
# folder of its own, which must stay empty (the runtime writes nothing but into its private
# temporary folder and the clipboard). A test that is skipped fails the command: the suite runs
# everything, the tests of a real X server under Xvfb.
#
#   bash scripts/test.sh         the build and the suite
#   bash scripts/test.sh --all   then the suite under the sanitizers (scripts/sanitizers.sh) and
#                                every fuzz target over its corpus and for 30 seconds
#                                (scripts/fuzz.sh), each in build folders of their own
#
# LOGO_JOBS caps the build and test jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  *) echo "usage: bash scripts/test.sh [--all]" >&2; exit 2 ;;
esac
bash scripts/build.sh
home=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$home" "$log"' EXIT
status=0
HOME=$home ctest --test-dir build --output-on-failure -j "${LOGO_JOBS:-$(nproc)}" --timeout 600 \
  | tee "$log" || status=$?
if grep -q '(Skipped)' "$log"; then
  echo "test.sh: tests were skipped:" >&2
  grep '(Skipped)' "$log" >&2
  status=1
fi
if [ -n "$(ls -A "$home")" ]; then
  echo "test.sh: the suite wrote into its empty HOME:" >&2
  find "$home" >&2
  status=1
fi
[ "$status" = 0 ] || exit "$status"
if [ "$all" = 1 ]; then
  bash scripts/sanitizers.sh
  bash scripts/fuzz.sh
fi
