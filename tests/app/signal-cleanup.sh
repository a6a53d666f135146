#!/usr/bin/env bash
# signal-cleanup.sh PROGRAM: runs a packed program that plays a wave of its archive (the media
# cache copies it into the run's private folder) and waits; once it has said "copied" it gets
# SIGINT, SIGTERM or SIGHUP. It must end by that signal and leave nothing in its temporary
# folder or its home.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Job control: a background program would otherwise start with SIGINT ignored.
set -m
failed=0
for signal in INT TERM HUP; do
  # The last round's output goes too: the wait below must not find its "copied" before the
  # new program has truncated the file.
  rm -rf "$work/tmp" "$work/home" "$work/run" "$work/out"
  mkdir "$work/tmp" "$work/home" "$work/run"
  chmod 700 "$work/run"
  TMPDIR="$work/tmp" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LOGO_RUNTIME_QUIT_AFTER=60 \
    "$program" >"$work/out" 2>&1 &
  pid=$!
  tries=0
  until grep -q copied "$work/out"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 600 ]; then
      echo "FAIL ($signal): the wave was not played"
      cat "$work/out"
      kill -KILL "$pid" 2>/dev/null
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
  [ -n "$(find "$work/tmp" -mindepth 1 -name 'logo-*')" ] || {
    echo "FAIL ($signal): no private folder while it runs"
    failed=1
  }
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  want=$((128 + $(kill -l "$signal")))
  if [ "$status" -ne "$want" ]; then
    echo "FAIL ($signal): exit status $status, wanted $want (ended by the signal)"
    cat "$work/out"
    failed=1
  fi
  left=$(find "$work/tmp" "$work/home" -mindepth 1)
  if [ -n "$left" ]; then
    echo "FAIL ($signal): left behind:"
    echo "$left"
    failed=1
  else
    echo "SIG$signal: ended by it, nothing left"
  fi
done
exit "$failed"
