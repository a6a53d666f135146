#!/bin/sh
# run-as-packed.sh: a table of Logo files, the guide's mistakes and printing examples among
# them, each run by logo-run in its window and packed into a program run offscreen. Both print
# the same, end with the same status and report the same errors (logo-run's "FILE:LINE: " before an error taken off),
# both warn alike of what the loader passes over in silence, and that is what the table says.
#
# The programs come from the environment: LOGO_RUN, LOGO_PACK, LOGO_RUNTIME.
set -u
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../.." && pwd)/data/examples
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir LOGO_RUNTIME_NO_DIALOGS=1 QT_QPA_PLATFORM=offscreen
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# same NAME FILE ERROR OUT [WARNING]: FILE prints OUT (printf's escapes; @PATH: what the
# file PATH holds) by logo-run and packed alike, and both report the same errors, the first of them holding ERROR ("-": none);
# logo-run and logo-pack give the same warnings, the first of them holding WARNING when given
# (none when not).
same() {
  name=$1 file=$2 error=$3 out=$4 warning=${5:-}
  case $out in
    @*) cp "${out#@}" "$dir/want.out" ;;
    *) printf "$out" >"$dir/want.out" ;;
  esac
  "$LOGO_RUN" --timeout 30 --window "$file" >"$dir/run.out" 2>"$dir/run.err"
  run_status=$?
  "$LOGO_PACK" --program "$LOGO_RUNTIME" -o "$dir/program" "$file" >/dev/null 2>"$dir/pack.err" \
    || { fail "$name: logo-pack: $(cat "$dir/pack.err")"; return; }
  LOGO_RUNTIME_QUIT_AFTER=2 "$dir/program" >"$dir/program.out" 2>"$dir/program.err"
  program_status=$?
  sed -n -e 's/^[^ ]*:[0-9][0-9]*: error /error /' -e '/^error /p' "$dir/run.err" >"$dir/run.errors"
  grep '^error ' "$dir/program.err" >"$dir/program.errors"
  sed -n 's/^logo-run: warning: //p' "$dir/run.err" >"$dir/run.warnings"
  sed -n 's/^logo-pack: warning: //p' "$dir/pack.err" >"$dir/pack.warnings"
  if ! cmp -s "$dir/run.out" "$dir/program.out"; then
    fail "$name: logo-run printed what the program did not"
    diff "$dir/run.out" "$dir/program.out"
  elif ! cmp -s "$dir/run.out" "$dir/want.out"; then
    fail "$name: both printed something else"
    diff "$dir/want.out" "$dir/run.out"
  elif [ "$run_status" != "$program_status" ]; then
    fail "$name: logo-run ended with $run_status, the program with $program_status"
  elif ! cmp -s "$dir/run.errors" "$dir/program.errors"; then
    fail "$name: logo-run reported other errors than the program"
    diff "$dir/run.errors" "$dir/program.errors"
  elif [ "$error" = - ] && [ -s "$dir/run.errors" ]; then
    fail "$name: an error: $(cat "$dir/run.errors")"
  elif [ "$error" != - ] && ! head -n 1 "$dir/run.errors" | grep -qF -- "$error"; then
    fail "$name: the first error is not \"$error\": $(cat "$dir/run.errors")"
  elif ! cmp -s "$dir/run.warnings" "$dir/pack.warnings"; then
    fail "$name: logo-run and logo-pack warn of other things"
    diff "$dir/run.warnings" "$dir/pack.warnings"
  elif [ -z "$warning" ] && [ -s "$dir/run.warnings" ]; then
    fail "$name: a warning: $(cat "$dir/run.warnings")"
  elif [ -n "$warning" ] && ! head -n 1 "$dir/run.warnings" | grep -qF -- "$warning"; then
    fail "$name: the warning is not \"$warning\": $(cat "$dir/run.warnings")"
  else
    echo "ok: $name"
  fi
}

# The guide's mistakes, as part 2 and part 12 name their errors.
same "no turtle" "$examples/mistakes/no-turtle.logo" "I don't know how to fd" ''
same "a comment swallows the procedure below it" "$examples/mistakes/comment-before-to.logo" \
  "I don't know how to square" ''
same "tell among the top statements" "$examples/mistakes/tell-at-top.logo" \
  "error 36 in process \"@clean\": tell cannot be used inside ask, each or an event handler" ''

# The guide's printing examples (part 3 and part 4).
same "procedures.logo" "$examples/procedures.logo" - "@$here/procedures.out"
same "objects.logo" "$examples/objects.logo" - "@$here/objects.out"

# Statements are runs of non-empty lines; a comment starting one hides all of it.
printf '; a comment\nto sq\nprint 7\nend\n\nsq\n' >"$dir/comment.logo"
same "a comment without an empty line after it" "$dir/comment.logo" "I don't know how to sq" ''
printf '; a comment\n\nto sq\nprint 7\nend\n\nsq\n' >"$dir/comment-alone.logo"
same "a comment with an empty line after it" "$dir/comment-alone.logo" - '7\n'
printf 'print 1\nprint 2\n\nprint 3\n' >"$dir/joined.logo"
same "two lines, one statement" "$dir/joined.logo" - '1\n2\n3\n'

# The first error ends the load, with or without ";!" (every line a statement).
printf 'print 1\n\nprint 1 / 0\n\nprint 3\n' >"$dir/stops.logo"
same "an error ends the load" "$dir/stops.logo" "error 32 in process \"@clean\": /: division" '1\n'
printf ';!\nprint 1\nprint 1 / 0\nprint 3\n' >"$dir/lines.logo"
same "an error ends a load line by line too" "$dir/lines.logo" "error 32" '1\n'
printf '; a note\n\nto sq\nprint 1\nrepaet 4 [print 1]\nend\n\nsq\n' >"$dir/inside.logo"
same "an error inside a procedure names its line" "$dir/inside.logo" \
  "error 25 in sq, line 2, process \"@clean\": I don't know how to repaet" '1\n'

# The start-up procedure runs after the load as "@startup", where tell works.
printf 'to startup\nnewpage\nmaketurtle "t [0 0 0]\ntell "t\nfd 100\nprint ycor\nend\n' \
  >"$dir/startup.logo"
same "tell in the start-up procedure" "$dir/startup.logo" - '100\n'
printf 'to startup\nprint "started\nprint 1 / 0\nend\n' >"$dir/startup-error.logo"
same "an error in the start-up procedure" "$dir/startup-error.logo" \
  "error 32 in startup, line 2, process \"@startup\"" 'started\n'

# What the loader passes over in silence: a warning of both tools, the same run.
printf 'print 1\n\nto sq\nprint 7\n\nsq\n' >"$dir/noend.logo"
same "a to without end" "$dir/noend.logo" - '1\n' \
  "noend.logo:3: to sq has no end: the rest of the file is its body"
printf 'repeat 2 [print 1\n\nprint 2\n' >"$dir/open.logo"
same "a [ without ] at the top" "$dir/open.logo" - '1\n1\n2\n' \
  "open.logo:1: a [ has no ]: its list ends with the statement"
printf 'to twice\nrepeat 2 [print 1\nend\n\ntwice\n' >"$dir/open-in.logo"
same "a [ without ] in a procedure" "$dir/open-in.logo" - '1\n1\n' \
  "open-in.logo:2: a [ in twice has no ]: its list ends with the procedure"
exit $failed
