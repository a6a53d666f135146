#!/bin/sh
# An English program loads a Czech project: the runtime starts itself again in place with an
# argument vector naming the project, and the Czech project runs in Czech. A restarted run never
# starts again: a Czech project that loads an English one (which would load the Czech one
# again) gets error 182 instead.
#
#   language-restart.sh PACK RUNTIME SOURCE_DIR
#
# The projects travel in the program's archive as entries (made by logo-pack --project), so
# the new run must find them where loadproject found them.
set -u
pack=$1 runtime=$2 src=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# run NAME ENGLISH CZECH EXPECTED: packs the English program with the Czech project cz.lgf and
# the English project en.lgf (the program's own text), runs it and checks the one restart line
# and the printed text.
run() {
  name=$1 english=$src/$2 czech=$src/$3 expected=$4
  made=$dir/$name/made run=$dir/$name/run
  mkdir -p "$made" "$run"
  "$pack" --project -o "$made/cz.lgf" --plain --utf8 --language czech "$czech" >/dev/null ||
    exit 1
  "$pack" --project -o "$made/en.lgf" --plain --language english "$english" >/dev/null || exit 1
  "$pack" --program "$runtime" -o "$run/program" --plain "$english" "$made/cz.lgf" \
    "$made/en.lgf" >/dev/null || exit 1
  # A run that restarts for ever would start its end timer anew each time: it is killed after
  # a bound instead. The shell notes its process id, which the program keeps.
  LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$dir QT_QPA_PLATFORM=offscreen LOGO_RUNTIME_NO_DIALOGS=1 \
    LOGO_RUNTIME_QUIT_AFTER=20 timeout -s KILL 40 \
    sh -c 'echo $$ >"$0.pid" && exec "$0"' "$run/program" >"$run/out" 2>"$run/err"
  status=$?
  pid=$(cat "$run/program.pid")
  echo "== $name"
  cat "$run/err"
  [ "$status" -eq 0 ] || fail "$name: exit status $status (the Czech project ends with nashledanou)"
  # The argument vector of the restart: the same program and process, the project, the switch,
  # and no run-mode parameters (stand-alone); and only one.
  [ "$(grep -ac '^logo-runtime: restarting: ' "$run/err")" -eq 1 ] ||
    fail "$name: not one restart line"
  line=$(grep -a '^logo-runtime: restarting: ' "$run/err")
  want="logo-runtime: restarting: $run/program --restart-after $pid $run/cz.lgf /XM --"
  [ "$line" = "$want" ] || fail "$name: the restart line is: $line
wanted: $want"
  # Each run writes in the locale's encoding, the Czech one's text too.
  printf "$expected" >"$run/expected"
  diff -u "$run/expected" "$run/out" || fail "$name: the printed text differs"
}

run once restart-english.logo restart-czech.logo \
  'English before the switch\nČeský projekt po přepnutí\n5\njablko\n'
run never-again restart-english-again.logo restart-czech-again.logo \
  'English before the switch\nČeský projekt po přepnutí\n182\n'
exit 0
