#!/bin/sh
# on-xvfb.sh COMMAND...: runs COMMAND on a virtual X server of its own and exits with its status.
# The server picks a free display itself (-displayfd), so tests running side by side never race
# for one the way xvfb-run -a does. LOGO_XVFB_SCREEN sets the screen (default 1280x1024x24).
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 "${LOGO_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 400 ]; then
    echo "on-xvfb.sh: the virtual X server did not start" >&2
    cat "$dir/log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
