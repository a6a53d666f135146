#!/bin/sh
# Runs a project written in one language through the program, as a project of that language,
# and compares what it prints with what it should:
#
#   run-project.sh PACK RUNTIME LANGUAGE CODEPAGE PROJECT EXPECTED [CODER NAME SOURCE SOURCEPAGE]
#
# PACK (logo-pack) wraps the UTF-8 PROJECT as 8-bit text recording LANGUAGE, appended to a
# copy of RUNTIME in a folder of its own. With CODER (logo_coder), the UTF-8 dictionary SOURCE
# is coded from Windows-SOURCEPAGE into NAME.ldx beside the program, where it takes the place
# of a built-in language. The printed text and the error lines that reach the top are compared
# with the UTF-8 file EXPECTED twice: as a UTF-8 locale has them written, and as the C locale
# has them, the bytes as the project holds them, read in Windows-CODEPAGE.
set -u
pack=$1 runtime=$2 language=$3 codepage=$4 project=$5 expected=$6
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
if [ $# -ge 10 ]; then
  "$7" encode "$9" "$dir/$8.ldx" --dictionary --codepage "${10}" || exit 1
fi
"$pack" --program "$runtime" -o "$dir/program" --plain --utf8 --language "$language" \
  "$project" >/dev/null || exit 1
for locale in C.UTF-8 C; do
  LC_ALL=$locale XDG_RUNTIME_DIR=$dir QT_QPA_PLATFORM=offscreen LOGO_RUNTIME_NO_DIALOGS=1 \
    LOGO_RUNTIME_QUIT_AFTER=20 "$dir/program" >"$dir/out" 2>"$dir/err"
  status=$?
  grep -a '^error ' "$dir/err" >>"$dir/out"
  if [ "$locale" = C ]; then
    iconv -f "CP$codepage" -t UTF-8 "$dir/out" >"$dir/got" || exit 1
  else
    mv "$dir/out" "$dir/got"
  fi
  if ! diff -u "$expected" "$dir/got"; then
    echo "FAIL: the output in the locale $locale differs from $expected (exit status $status)"
    cat "$dir/err"
    exit 1
  fi
done
exit 0
