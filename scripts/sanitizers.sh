#!/usr/bin/env bash
# The suite under the sanitizers: every test built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then the process, lock and pool tests built with
# ThreadSanitizer (build-tsan/), and the window tests under it. Any report fails the run.
#   bash scripts/sanitizers.sh [asan|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${LOGO_JOBS:-$(nproc)}
root=$PWD

if [ "$what" = all ] || [ "$what" = asan ]; then
  # Leaks are reported (those of Qt's own libraries are suppressed); undefined behaviour aborts.
  # The build runs instrumented tools too (the demo's chime and film are written by them), so it
  # runs under the same options as the tests.
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGO_ASAN=ON > /dev/null
  cmake --build build-asan -j "$jobs"
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

if [ "$what" = all ] || [ "$what" = tsan ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGO_TSAN=ON > /dev/null
  cmake --build build-tsan -j "$jobs" --target core_tests world_tests voice_tests media_tests \
    controls_tests player_tests net_tests screens_tests turtle_page_tests platform_tests
  # The tests that run threads against the interpreter lock, the process list, the GUI call
  # queue, critical sections and the pools, the voice recogniser's thread against the GUI
  # thread, the audio output's mixer and streams, the buttons that processes set while the GUI
  # clicks them, the choosers whose forms the GUI thread runs while a process waits, the sliders
  # and text boxes that processes and the mouse change, the speech engine's worker and the
  # media control's waits for waves against the output's puller, the media player's graphs against
  # GStreamer's streaming threads, the timelines, exports and captures against the editing
  # services' threads, and the network's processes against its engine in the GUI
  # thread, each in a process of its own as CTest runs them. (Not FluidSynth's: its SoundFont
  # loader runs OpenMP threads in a library
  # the sanitizer cannot see into.) Threads still running at one of these tests' end are
  # abandoned as at program end, by design: their leaks are not reported.
  # Then the window tests (label "window"): pages, turtles, pictures and their events with
  # processes beside the GUI thread, offscreen and on a virtual X server (turtles, pictures,
  # panes and buttons dragged by a real mouse there), thread leaks
  # reported.
  # Qt, GLib, GStreamer and FFmpeg are not built with the sanitizer: what they hand over among
  # themselves is suppressed, each line with its reason (tsan.supp).
  tsan="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitizers/tsan.supp"
  TSAN_OPTIONS="$tsan report_thread_leaks=0" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 \
      -R 'Process|Lock|Critical|Pool|FreeList|GuiCall|LogoThread|ThreadState|SpeechRecognizer|AudioOutput|LogoButtons|Choosers|LogoSlider|TextBox|FontBar|GraphTest|EditingTest|CaptureTest|DeviceTest|PlayerControl|PlayerWindow|PlayButtons|NetTest\.|Espeak|MciEngineTest\.(PlayWait|AnotherFile)'
  TSAN_OPTIONS="$tsan" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L window
fi
