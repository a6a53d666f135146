#!/usr/bin/env bash
# Builds the runtime and runs its main job: the demo project packed into a stand-alone program
# (build/demo/logo-demo). With a display it opens in a window until closed; without one
# (no DISPLAY and no WAYLAND_DISPLAY) it runs for a few seconds on a virtual X server and
# saves a screenshot of its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
demo="$PWD/build/demo/logo-demo"
if [ ! -x "$demo" ]; then
  echo "The demo program was not built ($demo)." >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$demo"
fi
shot="$PWD/build/demo/logo-demo.png"
seconds="${LOGO_DEMO_SECONDS:-4}"
rm -f "$shot"
echo "No display: running the demo for $seconds seconds under Xvfb."
LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_GRAB="$seconds:$shot" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$demo"
if [ -f "$shot" ]; then
  echo "Screenshot of the demo's window: $shot"
else
  echo "No screenshot was saved." >&2
  exit 1
fi
