#!/bin/sh
# run-web-tests.sh PROGRAM ARGS...: runs the web tests with HOME an empty folder of its own
# (the browser keeps nothing on disk) and fails when anything appeared in it.
home=$(mktemp -d) || exit 1
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
# The browser engine's sandbox refuses to run as root, as the tests may; the program itself
# never turns it off.
if [ "$(id -u)" = 0 ]; then
  QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_DISABLE_SANDBOX
fi
# Under AddressSanitizer: the browser engine frees some of its own objects with sizes of its
# own (both sides inside its library), which the sanitizer would take for a fault of ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0"
export ASAN_OPTIONS
HOME="$home" "$@"
status=$?
if [ -n "$(ls -A "$home")" ]; then
  echo "run-web-tests.sh: files appeared under HOME:" >&2
  find "$home" -mindepth 1 >&2
  status=1
fi
rm -rf "$home"
exit "$status"
