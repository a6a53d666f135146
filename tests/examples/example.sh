#!/bin/sh
# example.sh check|make NAME: runs one of the examples of data/examples as a learner would and
# checks what it shows.
#
# An example with a picture is packed into a program (logo-pack, with the media files and run
# flags it needs) and run on the display of the caller (a virtual X server of 800 x 600,
# tests/on-xvfb.sh with LOGO_XVFB_SCREEN=800x600x24) until its screenshot is taken
# (LOGO_RUNTIME_GRAB). The screenshot must pass the example's checks below: its size and a few
# pixels where the example draws something that no font or codec changes. "check" also holds
# the guide's picture of it (docs/pictures/NAME.png) to the same checks, so the guide shows what
# the example does today; "make" writes the screenshot there instead (scripts/examples.sh).
# An example that prints is run by logo-run and its output compared with tests/examples/NAME.out;
# a mistake of data/examples/mistakes is packed and must fail with the error the guide names.
#
# The programs come from the environment: LOGO_PACK, LOGO_RUNTIME, LOGO_RUN, PNG_PROBE, and the
# media files the examples pack: LOGO_FILM (as film.avi) and LOGO_BELL (as bell.wav).
set -u
mode=$1 name=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
examples=$root/data/examples
pictures=$root/docs/pictures
case $mode in check|make) ;; *) echo "usage: example.sh check|make NAME" >&2; exit 2 ;; esac
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# A runtime folder of the run's own, so Qt does not look for the user's.
export XDG_RUNTIME_DIR=$work LOGO_RUNTIME_NO_DIALOGS=1
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# pack OUTPUT PROJECT [OPTION | MEDIA]...: a stand-alone program of the project.
pack() {
  out=$1
  shift
  "$LOGO_PACK" --program "$LOGO_RUNTIME" -o "$out" "$@" >"$work/pack.out" 2>&1 \
    || { cat "$work/pack.out"; fail "logo-pack could not pack $*"; return 1; }
}

# grab SECONDS PICTURE PROGRAM [NAME=VALUE]...: runs the program on the display, with those
# variables, and keeps its window's picture; what it says must hold no error.
grab() {
  seconds=$1 shot=$2 program=$3
  shift 3
  env "$@" LOGO_RUNTIME_GRAB="$seconds:$shot" QT_QPA_PLATFORM=xcb "$program" >"$shot.out" 2>&1
  status=$?
  sed 's/^/  | /' "$shot.out"
  [ "$status" -eq 0 ] || { fail "$program ended with status $status"; return 1; }
  if grep -a "^error \|^logo-runtime: no \|FATAL" "$shot.out" >/dev/null; then
    fail "$program reported an error"
    return 1
  fi
}

# picture NAME SHOT CHECK...: holds the screenshot, and in check mode the guide's picture, to
# the checks (tests/app/painted.sh); make mode then keeps the screenshot as the guide's.
picture() {
  what=$1 shot=$2
  shift 2
  sh "$root/tests/app/painted.sh" "$PNG_PROBE" "$shot" "$@" || fail "$what: the screenshot"
  if [ "$mode" = make ]; then
    [ "$failed" -eq 0 ] && cp "$shot" "$pictures/$what.png" && echo "wrote docs/pictures/$what.png"
  else
    sh "$root/tests/app/painted.sh" "$PNG_PROBE" "$pictures/$what.png" "$@" \
      || fail "$what: docs/pictures/$what.png no longer shows the example (bash scripts/examples.sh)"
  fi
}

# printed NAME: logo-run prints what tests/examples/NAME.out holds.
printed() {
  "$LOGO_RUN" --timeout 20 "$examples/$1.logo" >"$work/out" 2>&1 || fail "logo-run $1.logo failed"
  diff -u "$here/$1.out" "$work/out" || fail "$1.logo printed something else"
}

# mistake NAME TEXT: the packed mistake reports an error with the text.
mistake() {
  pack "$work/$1" "$examples/mistakes/$1.logo" || return
  QT_QPA_PLATFORM=offscreen LOGO_RUNTIME_QUIT_AFTER=1 "$work/$1" >"$work/out" 2>&1
  sed 's/^/  | /' "$work/out"
  grep -F -- "$2" "$work/out" >/dev/null || fail "mistakes/$1.logo did not report: $2"
}

case $name in
  hello)
    pack "$work/hello" "$examples/hello.logo" && grab 2 "$work/hello.png" "$work/hello"
    # The square's corners: the turtle starts in the middle (400 300) and goes up first.
    picture hello "$work/hello.png" size 800 600 \
      at 400 225 0 0 0 at 475 150 0 0 0 at 550 225 0 0 0 at 475 300 0 0 0 \
      at 475 225 255 255 255 at 200 100 255 255 255 ;;
  turtle-art)
    pack "$work/art" "$examples/turtle-art.logo" && grab 2 "$work/art.png" "$work/art"
    picture turtle-art "$work/art.png" size 800 600 \
      at 100 100 20 30 80 at 381 250 250 200 40 at 400 430 60 200 90 at 300 300 20 30 80 ;;
  draw-button)
    pack "$work/draw" "$examples/draw-button.logo" && grab 2 "$work/draw.png" "$work/draw"
    # Nothing drawn before a click: the page, the slider's track and the button's face.
    picture draw-button "$work/draw.png" size 800 600 \
      at 341 300 255 255 255 at 463 340 255 255 255 at 300 500 239 239 239 \
      at 487 496 239 239 239 ;;
  draw-button-clicked)
    # Draw pressed, the slider dragged to 8 and Draw pressed again, in logo-run's window of
    # 798 x 501: a green octagon over a red pentagon.
    QT_QPA_PLATFORM=xcb "$LOGO_RUN" --timeout 20 --window --click draw --click sides=8 \
      --click draw --save-window "$work/clicked.png" "$examples/draw-button.logo" \
      >"$work/out" 2>&1 || { cat "$work/out"; fail "logo-run ended with a failure"; }
    picture draw-button-clicked "$work/clicked.png" size 798 501 \
      at 339 250 220 40 40 at 340 300 40 160 60 at 460 300 40 160 60 at 400 364 40 160 60 \
      at 400 300 255 255 255 ;;
  story)
    pack "$work/story" "$examples/story.logo" && grab 2 "$work/story.png" "$work/story"
    # The page, the box with its black frame and letters, the font bar above it.
    picture story "$work/story.png" size 800 600 \
      at 50 50 250 240 210 at 148 300 0 0 0 at 600 350 255 255 255 \
      ink 150 152 300 30 255 255 255 at 330 127 239 239 239 at 612 127 239 239 239 ;;
  melody)
    pack "$work/melody" --speech "$examples/melody.logo" "bell.wav=$LOGO_BELL" \
      && grab 3 "$work/melody.png" "$work/melody"
    picture melody "$work/melody.png" size 800 600 \
      at 50 50 255 255 240 at 600 340 90 90 90 at 600 260 90 90 90 \
      at 160 360 200 30 120 at 400 310 200 30 120 at 400 360 255 255 240 ;;
  video)
    pack "$work/video" "$examples/video.logo" "$LOGO_FILM" \
      && grab 3 "$work/video.png" "$work/video" LOGO_MEDIA_NULL_SINK=1
    # The film's orange sky and green field (within a codec's margin), the page around the
    # player, the transport bar's face.
    picture video "$work/video.png" size 800 600 \
      near 250 190 230 140 40 near 550 190 230 140 40 near 250 410 30 110 50 \
      at 230 300 40 40 60 at 570 300 40 40 60 at 400 470 40 40 60 at 400 460 239 239 239 ;;
  chat)
    # Two programs on one display: the host, and a guest who joins it and says hello. The
    # port is one of the run's own, so runs side by side never meet.
    port=$((20000 + $$ % 20000))
    sed "s/\"port 5151/\"port $port/" "$examples/chat.logo" >"$work/chat.logo"
    pack "$work/chat" "$work/chat.logo" || exit 1
    grab 5.5 "$work/host.png" "$work/chat" LOGO_RUNTIME_MENU=1.5:Chat/Host &
    host=$!
    grab 4.5 "$work/guest.png" "$work/chat" LOGO_RUNTIME_MENU=3:Chat/Join
    wait "$host" || failed=1
    # Each with its green lamp and a line in the conversation box: the host's is what the
    # guest said.
    for who in host guest; do
      picture "chat-$who" "$work/$who.png" size 800 600 \
        at 700 108 40 180 60 at 50 300 230 240 250 ink 102 142 200 16 255 255 255 \
        at 400 400 255 255 255
    done ;;
  flower-czech)
    pack "$work/flower" --language czech --utf8 "$examples/flower-czech.logo" \
      && grab 2 "$work/flower.png" "$work/flower"
    picture flower-czech "$work/flower.png" size 800 600 \
      at 100 100 20 30 80 at 381 250 250 200 40
    # The guide's other way: logo-run in its window, told the language and the UTF-8.
    QT_QPA_PLATFORM=offscreen "$LOGO_RUN" --timeout 20 --window --language czech --utf8 \
      --save-page "$work/flower-run.png" "$examples/flower-czech.logo" >"$work/run.out" 2>&1 \
      || { cat "$work/run.out"; fail "logo-run flower-czech.logo failed"; }
    sh "$root/tests/app/painted.sh" "$PNG_PROBE" "$work/flower-run.png" size 796 499 \
      at 100 100 20 30 80 at 381 250 250 200 40 || fail "flower-czech: the page logo-run saved" ;;
  procedures|objects)
    printed "$name" ;;
  mistakes)
    mistake no-turtle "I don't know how to fd"
    mistake comment-before-to "I don't know how to square"
    mistake tell-at-top "tell cannot be used inside ask, each or an event handler" ;;
  *)
    echo "example.sh: no example $name" >&2
    exit 2 ;;
esac
[ "$failed" -eq 0 ] && echo passed
exit "$failed"
