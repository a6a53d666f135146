#!/usr/bin/env bash
# The suite under the sanitizers: every test built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then the process, lock and pool tests built with
# ThreadSanitizer (build-tsan/). Any report fails the run.
#   bash scripts/sanitizers.sh [asan|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${LOGO_JOBS:-$(nproc)}
root=$PWD

if [ "$what" = all ] || [ "$what" = asan ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGO_ASAN=ON > /dev/null
  cmake --build build-asan -j "$jobs"
  # Leaks are reported (those of Qt's own libraries are suppressed); undefined behaviour aborts.
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
fi

if [ "$what" = all ] || [ "$what" = tsan ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGO_TSAN=ON > /dev/null
  cmake --build build-tsan -j "$jobs" --target core_tests world_tests
  # The tests that run threads against the interpreter lock, the process list, the GUI call
  # queue, critical sections and the pools, each in a process of its own as CTest runs them.
  # Threads still running at a test's end are abandoned as at program end, by design: thread
  # leaks are not reported.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 report_thread_leaks=0" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 \
      -R 'Process|Lock|Critical|Pool|FreeList|GuiCall|LogoThread|ThreadState'
fi
