#!/bin/sh
# beside-the-text.sh RUNNER CAT DEMO CHIME FILM: the pictures and sounds a file names are found
# beside it first, then in the folder logo-run runs in, whatever folder that is: a picture and
# a sound beside the text, a sound only in the folder of the run, a picture in both (the one
# beside the text wins), a file in neither (error 187 names it). Then the manual's example: the
# demo with its chime and film in a folder of their own, run from another folder, saves its
# window without an error.
set -u
run=$1 cat=$2 demo=$3 chime=$4 film=$5
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
mkdir "$dir/share" "$dir/work"
cp "$cat" "$dir/share/cat.bmp"
cp "$chime" "$dir/share/beside.wav"
cp "$chime" "$dir/work/here.wav"
# pic.bmp: 1 x 1 beside the text, 2 x 1 in the folder of the run.
printf 'BM\072\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\001\0\0\0\001\0\0\0\001\0\030\0\0\0\0\0\004\0\0\0\023\013\0\0\023\013\0\0\0\0\0\0\0\0\0\0\0\0\377\0' \
  >"$dir/share/pic.bmp"
printf 'BM\076\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\002\0\0\0\001\0\0\0\001\0\030\0\0\0\0\0\010\0\0\0\023\013\0\0\023\013\0\0\0\0\0\0\0\0\0\0\0\0\377\0\0\377\0\0\0\0' \
  >"$dir/work/pic.bmp"
cat >"$dir/share/files.logo" <<'LOGO'
print imagesize loadimage "cat.bmp
print imagesize loadimage "pic.bmp

playwave "beside.wav
playwave "here.wav
print "played
LOGO
(cd "$dir/work" && "$run" --timeout 30 --media none ../share/files.logo) >"$dir/out" 2>"$dir/err" \
  || fail "the files were not found: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "$(printf '5 3\n1 1\nplayed')" ] || fail "found other files: $(cat "$dir/out")"
echo "beside the text first, then in the folder of the run"

printf 'playwave "nowhere.wav\n' >"$dir/share/missing.logo"
(cd "$dir/work" && "$run" --timeout 30 --media none ../share/missing.logo) >"$dir/out" 2>"$dir/err"
[ $? -eq 1 ] || fail "a file in neither folder did not fail the run"
grep -q "error 187.*The file nowhere.wav was not found" "$dir/err" || fail "$(cat "$dir/err")"
echo "in neither: error 187"

mkdir "$dir/demo"
cp "$demo" "$chime" "$film" "$dir/demo/"
(cd "$dir/work" && "$run" --timeout 60 --window --save-window shot.png ../demo/demo.logo) \
  >"$dir/out" 2>"$dir/err" || fail "the demo failed: $(cat "$dir/err")"
! grep -q "error" "$dir/err" || fail "the demo reported an error: $(cat "$dir/err")"
[ -s "$dir/work/shot.png" ] || fail "the demo's window was not saved"
echo "the manual's example from another folder: the demo's window saved"
