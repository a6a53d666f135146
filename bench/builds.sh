# Sourced by the benchmark scripts that set two logo-run builds side by side: reads
# [LOGO_RUN] [BEFORE_LOGO_RUN] [RUNS] from the script's arguments into after, before and runs
# (defaults: build/src/app/logo-run, none, 5) and stops when a named build is missing. The
# script sets here (its folder) and me (its name) first.
after=${1:-$here/../build/src/app/logo-run}
before=${2:-}
runs=${3:-5}
for r in "$after" $before; do
  if [ ! -x "$r" ]; then
    echo "$me: no logo-run at $r (build first, or name it)" >&2
    exit 2
  fi
done
