#!/usr/bin/env bash
# Makes the guide's pictures again (docs/pictures/*.png): runs every example of data/examples
# as the suite does, on a virtual X server of 800 x 600, and keeps its screenshot once it passes
# the example's checks. Run it after changing an example or what the runtime draws, then look
# at the pictures before committing them. Builds first: bash scripts/examples.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export LOGO_PACK=$PWD/build/tools/logo-pack LOGO_RUNTIME=$PWD/build/src/app/logo-runtime \
  LOGO_RUN=$PWD/build/src/app/logo-run PNG_PROBE=$PWD/build/tests/app/png-probe \
  LOGO_FILM=$PWD/build/demo/film.avi LOGO_BELL=$PWD/build/demo/chime.wav GST_REGISTRY=$PWD/build/tests/gst-registry.bin \
  LOGO_XVFB_SCREEN=800x600x24
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(hello turtle-art draw-button draw-button-clicked story melody video chat flower-czech)
status=0
for name in "${names[@]}"; do
  echo "--- $name"
  sh tests/on-xvfb.sh sh tests/examples/example.sh make "$name" || status=1
done
exit $status
