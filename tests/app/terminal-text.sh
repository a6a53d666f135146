#!/bin/sh
# What the tools write to the terminal, run as a user runs them: logo-run, logo-pack and a
# packed program write in the locale's encoding (UTF-8 in a UTF-8 locale; in the C locale,
# which names no encoding beyond ASCII, the bytes as the project holds them); logo-run takes a
# source's language and reads UTF-8 as UTF-8; logo-pack warns of UTF-8 packed without --utf8
# and refuses a ] without its [ with its line; a packed program whose project runs nothing says
# so. The programs' own words and statuses: logo-run's version and window words, the runtime
# without a project, a packed program's start-up error and its missing display.
#
#   terminal-text.sh LOGO_RUN LOGO_PACK RUNTIME
set -u
run=$1 pack=$2 runtime=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failed=0

# expect NAME STATUS FILE BYTES: the command's status was STATUS and FILE holds the bytes BYTES
# (printf's escapes).
expect() {
  name=$1 want=$2 file=$3
  printf "$4" >"$dir/want"
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $name: exit status $status, wanted $want"
    cat "$dir/out" "$dir/err"
    failed=1
  elif ! grep -qF -f "$dir/want" "$file"; then
    echo "FAIL: $name: $(cat "$dir/want") is not in what it wrote:"
    od -c "$file" | head -20
    failed=1
  else
    echo "ok: $name"
  fi
}

# Czech: "d\xc4\x9blen\xc3\xad nulou" in UTF-8, "d\xecblen\xed nulou" in Windows-1250.
LC_ALL=C.UTF-8 "$run" --language czech --utf8 -e 'piš 1 / 0' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run writes a Czech message in UTF-8" 1 "$dir/err" \
  'error 32: /: d\304\233len\303\255 nulou.'
LC_ALL=C "$run" --language czech --utf8 -e 'piš 1 / 0' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run in the C locale writes the bytes as held" 1 "$dir/err" \
  'error 32: /: d\354len\355 nulou.'
LC_ALL=C.UTF-8 "$run" --language czech --utf8 -e 'piš "kůň' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run prints Czech words in UTF-8" 0 "$dir/out" 'k\305\257\305\210'
LC_ALL=C.UTF-8 "$run" -e 'prinč 1' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run echoes a UTF-8 name whole" 1 "$dir/err" \
  "error 25: I don't know how to prin\304\215. Did you mean print?"

# logo-run's refusals before the run.
printf 'print 1\nprint "\304\215\n' >"$dir/c.logo"
LC_ALL=C.UTF-8 "$run" --utf8 "$dir/c.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run --utf8 refuses a character the code page cannot hold" 2 "$dir/err" \
  "c.logo: line 2: character U+010D has no place in Windows-1252"
LC_ALL=C.UTF-8 "$run" --language klingon -e 'print 1' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run refuses a language without a dictionary" 2 "$dir/err" \
  "logo-run: no dictionary for the language klingon"
LC_ALL=C.UTF-8 "$run" --language czech -e 'piš 1' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run reads a Czech source in UTF-8 without --utf8, and says so" 0 "$dir/err" \
  "logo-run: -e is UTF-8 text: read as UTF-8 (--utf8)"
expect "logo-run runs the Czech source read so" 0 "$dir/out" '1'
printf 'pi\305\241 "ma\303\261ana\n' >"$dir/k.logo"
LC_ALL=C.UTF-8 "$run" --language czech "$dir/k.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run holds a source with a character its code page lacks as it came" 1 "$dir/err" \
  "k.logo: line 1: character U+00F1 has no place in Windows-1250: the text is held as it came"

# The programs' own words: the version, the runtime alone, a window word headless.
"$run" --version >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run --version prints the version" 0 "$dir/out" "logo-run 1.5"
for args in "" "--help"; do
  # shellcheck disable=SC2086
  QT_QPA_PLATFORM=offscreen "$runtime" $args >"$dir/out" 2>"$dir/err" </dev/null
  status=$?
  expect "logo-runtime ${args:-alone} says no project is packed into it" 1 "$dir/err" \
    "no project is packed into this program. Pack one into a copy of it:"
  expect "logo-runtime ${args:-alone} says how to pack one" 1 "$dir/err" \
    "logo-pack --program "
done
LC_ALL=C.UTF-8 "$run" -e 'newpage' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run headless says a window word needs --window" 1 "$dir/err" \
  "error 25: newpage needs a window: run logo-run with --window."

# packing NAME [OPTION...]: logo-pack packs NAME.logo into the program NAME in a UTF-8
# locale, what it writes in out and err.
packing() {
  name=$1
  shift
  LC_ALL=C.UTF-8 "$pack" --program "$runtime" -o "$dir/$name" "$@" "$dir/$name.logo" \
    >"$dir/out" 2>"$dir/err"
  status=$?
}

# logo-pack: a warning that names the option, then the program; a stray ] refused by its line.
printf 'to startup\nprint "caf\303\251\nend\n' >"$dir/u.logo"
packing u
expect "logo-pack warns of UTF-8 without --utf8" 0 "$dir/err" \
  "logo-pack: warning: $dir/u.logo is UTF-8 text: give --utf8"
[ -x "$dir/u" ] || { echo "FAIL: logo-pack wrote no program"; failed=1; }
printf 'to f\nprint 1]\nend\n' >"$dir/b.logo"
packing b
expect "logo-pack refuses a stray ] with its line" 1 "$dir/err" \
  "b.logo cannot be loaded: line 2: error 48: There is a ] without a matching [ (in the line \"print 1]\")."
[ ! -e "$dir/b" ] || { echo "FAIL: logo-pack wrote a program for a refused project"; failed=1; }

# What the loader passes over in silence, a to without its end and a [ without its ], is a
# warning of logo-run's and logo-pack's that names the file, the line and the procedure (in the
# locale's encoding); the run and the pack go on as the loader does.
printf 'print 1\n\nto sq\nprint 7\n\nsq\n' >"$dir/e.logo"
LC_ALL=C.UTF-8 "$run" "$dir/e.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run warns of a to without its end" 0 "$dir/err" \
  "logo-run: warning: $dir/e.logo:3: to sq has no end: the rest of the file is its body"
packing e
expect "logo-pack warns of a to without its end" 0 "$dir/err" \
  "logo-pack: warning: $dir/e.logo:3: to sq has no end: the rest of the file is its body"
[ -x "$dir/e" ] || { echo "FAIL: logo-pack wrote no program"; failed=1; }
printf 'to f\nrepeat 2 [print 1\nend\n\nf\nprint [a [b]\n' >"$dir/o.logo"
LC_ALL=C.UTF-8 "$run" "$dir/o.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run warns of a [ without its ] in a procedure" 0 "$dir/err" \
  "logo-run: warning: $dir/o.logo:2: a [ in f has no ]: its list ends with the procedure"
expect "logo-run warns of a [ without its ] at the top" 0 "$dir/err" \
  "logo-run: warning: $dir/o.logo:6: a [ has no ]: its list ends with the statement"
LC_ALL=C.UTF-8 "$run" -e 'repeat 2 [print 1' >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run warns of a [ without its ] in -e, line by line" 0 "$dir/err" \
  "logo-run: warning: -e:1: a [ has no ]: its list ends with the statement"
printf 'uč čtverec\npiš 1\n' >"$dir/ec.logo"
LC_ALL=C.UTF-8 "$run" --language czech --utf8 "$dir/ec.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run names a Czech procedure without its end in UTF-8" 0 "$dir/err" \
  "ec.logo:1: u\304\215 \304\215tverec has no end"
packing ec --language czech --utf8
expect "logo-pack names a Czech procedure without its end in UTF-8" 0 "$dir/err" \
  "ec.logo:1: u\304\215 \304\215tverec has no end"

# An error in a procedure of a file, or in one of its statements, has the file and its line
# before it in logo-run.
printf '; a note\n\nto sq\nprint 1\nrepaet 4 [print 1]\nend\n\nsq\n' >"$dir/ln.logo"
LC_ALL=C.UTF-8 "$run" "$dir/ln.logo" >"$dir/out" 2>"$dir/err"
status=$?
expect "logo-run puts the file and its line before an error in a procedure" 1 "$dir/err" \
  "$dir/ln.logo:5: error 25 in sq, line 2, process \"@clean\": I don't know how to repaet."

# packed NAME TEXT [OPTION...]: the text (printf's escapes) packed into the program NAME.
packed() {
  name=$1
  printf "$2" >"$dir/$name.logo"
  shift 2
  packing "$name" "$@"
  [ "$status" -eq 0 ] || exit 1
}
# scripted NAME SECONDS: runs the program offscreen, without dialogs, until its scripted end.
scripted() {
  LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$dir QT_QPA_PLATFORM=offscreen LOGO_RUNTIME_NO_DIALOGS=1 \
    LOGO_RUNTIME_QUIT_AFTER=$2 "$dir/$1" >"$dir/out" 2>"$dir/err"
  status=$?
}

# A packed program whose start-up ends with an error at the top fails at its scripted end;
# without a display it says which variable to set, before Qt would abort.
packed e 'to startup\nprint 1\nprint 1 / 0\nend\n'
scripted e 2
expect "a packed program whose start-up ended with an error ends with 1" 1 "$dir/err" \
  "/: division by zero."
packed g 'to startup\nprint 1\nend\n'
scripted g 2
expect "a packed program without an error ends with 0" 0 "$dir/out" "1"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$dir \
  LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=2 "$dir/g" >"$dir/out" 2>"$dir/err"
status=$?
expect "a packed program without a display says what to set" 1 "$dir/err" \
  "g: there is no display to show the program's window on: set DISPLAY to an X server's display (DISPLAY=:0), or QT_QPA_PLATFORM=offscreen"
grep -q "platform plugin" "$dir/err" && { echo "FAIL: Qt's own words: $(cat "$dir/err")"; failed=1; }

# A packed program that runs nothing: a comment swallows the start-up procedure.
packed n '; the first comment\nto startup\nprint 1\nend\n'
scripted n 20
expect "a packed program that runs nothing says so and ends" 1 "$dir/err" \
  "The project runs nothing: it defines no procedure startup and has no instruction outside its procedures."
# The same words in Czech, in UTF-8, for a Czech project.
packed nc '; první poznámka\nuč start\npiš 1\nkonec\n' --utf8 --language czech
scripted nc 20
expect "a Czech program that runs nothing says so in Czech" 1 "$dir/err" \
  'Projekt nic nespou\305\241t\303\255: nedefinuje proceduru start'
exit $failed
