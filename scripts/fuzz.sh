#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs every one: its whole corpus once
# (the regression), then fuzzing from it for a while. A crash, a sanitizer report, an input that
# runs longer than 10 s, an allocation above 1 GB or a leak fails the run; the input that did it
# is kept in build-fuzz/findings/<target>/ (add it to tests/fuzz/corpus/<target>/ with the mend).
#
#   bash scripts/fuzz.sh [--seconds N] [--parallel N] [TARGET...]
#   bash scripts/fuzz.sh --seeds     (writes the seeds again with a build/ of the project)
#
# --seconds: fuzzing time per target (30); --parallel: targets fuzzed at once (half the cores).
# What fuzzing adds to a corpus stays in build-fuzz/corpus/<target>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
parallel=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --seeds)
      cmake --build build --target fuzz_seed_writer image_fuzz_seeds
      build/tests/fuzz/fuzz_seed_writer . tests/fuzz/corpus
      build/tests/fuzz/image_fuzz_seeds tests/fuzz/corpus
      exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh: clang++ is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOGO_FUZZ=ON > /dev/null
cmake --build build-fuzz --target logo_fuzzers -j "${LOGO_JOBS:-$(nproc)}"

mkdir -p build-fuzz/logs build-fuzz/findings build-fuzz/corpus
# Each line of fuzz-targets.txt is name=program.
mapfile -t lines < build-fuzz/fuzz-targets.txt
declare -A programs
for line in "${lines[@]}"; do
  [ -n "$line" ] && programs[${line%%=*}]=${line#*=}
done
if [ ${#targets[@]} -eq 0 ]; then
  for line in "${lines[@]}"; do [ -n "$line" ] && targets+=("${line%%=*}"); done
fi

# The limits of every run: per input 10 s and 1 GB; leaks are reported, but for the caches the
# font and message-bus libraries under Qt keep for the life of the program.
limits=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=1024 -detect_leaks=1)
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1

run_target() {
  local name=$1 program=${programs[$1]:-}
  local seeds=tests/fuzz/corpus/$name work=build-fuzz/corpus/$name
  local findings=build-fuzz/findings/$name log=build-fuzz/logs/$name.log
  if [ -z "$program" ] || [ ! -d "$seeds" ]; then
    echo "$name: no such fuzz target" > "$log"
    return 1
  fi
  mkdir -p "$work" "$findings"
  local started=$SECONDS
  # The regression: every seed and every kept finding once.
  mapfile -d '' files < <(find "$seeds" -type f -print0 | sort -z)
  if ! "$program" "${limits[@]}" -artifact_prefix="$findings/" "${files[@]}" > "$log" 2>&1; then
    echo "$name: an input of $seeds fails (regression)" >> "$log"
    return 1
  fi
  if ! "$program" "${limits[@]}" -artifact_prefix="$findings/" -max_total_time="$seconds" \
      -print_final_stats=1 "$work" "$seeds" >> "$log" 2>&1; then
    echo "$name: fuzzing found a fault, kept in $findings/" >> "$log"
    return 1
  fi
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  echo "$name: ${#files[@]} corpus inputs passed; fuzzed $((SECONDS - started)) s, ${runs:-0} runs, $cov" \
    >> "$log"
}

# At most $parallel targets at once; each leaves its answer in logs/<target>.status.
running=0
for name in "${targets[@]}"; do
  rm -f "build-fuzz/logs/$name.status"
  (if run_target "$name"; then echo ok; else echo failed; fi > "build-fuzz/logs/$name.status") &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
failed=()
for name in "${targets[@]}"; do
  tail -n 1 "build-fuzz/logs/$name.log"
  [ "$(cat "build-fuzz/logs/$name.status" 2> /dev/null)" = ok ] || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "==== $name (build-fuzz/logs/$name.log)"
    grep -E -A25 "ERROR|fuzz finding|SUMMARY" "build-fuzz/logs/$name.log" | head -60 || true
  done
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: every target passed"
