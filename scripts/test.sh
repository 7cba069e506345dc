#!/usr/bin/env bash
# The project's test command: installs what it needs, then builds and runs the
# whole suite headless, once plainly (the calibration window tests once more
# with a display set), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests (ctest label "threaded": the
# threaded suites, the checks of the suppression files and the program's
# main road, flood and churn cases) under ThreadSanitizer, and the fuzz
# targets for a bounded time. Any failure, sanitizer report or compiler
# warning of the plain build fails.
set -euo pipefail
source "$(dirname "$0")/lib/build-configs.sh"
cd "$ROOT"

install_dependencies

stage "plain build"
# A compiler warning fails the run: the build is kept free of them. (Only
# what is compiled anew is seen, all of it on a fresh clone.)
mkdir -p "$BUILD"
build_config plain 2>&1 | tee "$BUILD/plain-build.log"
if grep -q 'warning:' "$BUILD/plain-build.log"; then
  echo "the plain build has compiler warnings:" >&2
  grep 'warning:' "$BUILD/plain-build.log" >&2
  exit 1
fi
stage "plain tests"
ctest --test-dir "$BUILD/plain" -j "$JOBS" --output-on-failure --timeout 900
stage "calibration window tests with a display set"
# The offscreen platform takes OpenGL from a display that is set: the window
# tests again, under an X server of their own (its session folder in the
# build tree, not in the machine's temporary folder).
TMPDIR=$BUILD/plain "$ROOT/tests/common/xvfb_session.sh" 1600x1000x24 \
  ctest --test-dir "$BUILD/plain" -j "$JOBS" --output-on-failure --timeout 900 -L calibration_window

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
build_config asan
stage "AddressSanitizer + UndefinedBehaviorSanitizer tests"
ASAN_OPTIONS=$ASAN_TEST_OPTIONS UBSAN_OPTIONS=$UBSAN_TEST_OPTIONS \
  ctest --test-dir "$BUILD/asan" -j "$JOBS" --output-on-failure --timeout 1800 -LE no_sanitizer

stage "ThreadSanitizer build (threaded tests, the program)"
build_config tsan
stage "ThreadSanitizer tests (label threaded)"
TSAN_OPTIONS=$TSAN_TEST_OPTIONS \
  ctest --test-dir "$BUILD/tsan" -j "$JOBS" --output-on-failure --timeout 1800 -L threaded

if [ -f tests/fuzz/CMakeLists.txt ]; then
  stage "fuzz targets"
  CC=clang CXX=clang++ configure "$BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDUR_FUZZ=ON -DRIDUR_BENCH=OFF
  cmake --build "$BUILD/fuzz" -j "$JOBS" --target fuzz_targets
  ctest --test-dir "$BUILD/fuzz" -j "$JOBS" --output-on-failure -L fuzz
fi

stage "all stages passed"
