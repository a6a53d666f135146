# Sourced by the benchmark scripts that set work (a folder of their own) and runs: least_run
# COMMAND... prints "seconds KB", the least wall time and the least peak resident memory (GNU
# time's %M) of RUNS runs of the command, its output thrown away.
least_run() {
  best=
  peak=
  i=0
  while [ "$i" -lt "$runs" ]; do
    s=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >"$work/out" 2>&1 || true
    e=$(date +%s%N)
    t=$((e - s))
    kb=$(tail -n 1 "$work/peak")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    if [ -z "$peak" ] || [ "$kb" -lt "$peak" ]; then peak=$kb; fi
    i=$((i + 1))
  done
  awk -v n="$best" -v kb="$peak" 'BEGIN { printf "%.3f %d\n", n / 1e9, kb }'
}
