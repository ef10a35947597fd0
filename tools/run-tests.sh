#!/usr/bin/env bash
# Sets up, builds and runs every test: a RelWithDebInfo build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, the thread tests under ThreadSanitizer, and a short
# run of each fuzzer. Headless: SDL uses its dummy drivers; display tests start Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The cache (CMakeLists.txt gives ccache the settings that let a clone elsewhere reuse it).
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# The soak test's length in the normal and sanitizer runs (100000 for the long soak).
export ARCBOLT_SOAK_FRAMES=${ARCBOLT_SOAK_FRAMES:-3000}
jobs=$(nproc)
status=0

build() { # dir, target, cmake args...
    local dir=$1 target=$2; shift 2
    cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs" --target "$target"
}

# The thread tests: every test whose suite name says it deals with threads or locks.
thread_tests='Thread|Monitor|Event|Lock|CriticalSection|Mutex|Scheduler|Singleton|Concurren'

echo "== RelWithDebInfo build"
build build-test all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCBOLT_BENCH=ON
(cd "$root/build-test" && ctest --output-on-failure -j "$jobs") || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
build build-asan all -DCMAKE_BUILD_TYPE=Debug -DARCBOLT_SANITIZE=address -DARCBOLT_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs") || status=1
# Any sanitizer report fails the run, also one a passing test printed (a program it ran).
if grep -qE "runtime error:|ERROR: (Address|Leak)Sanitizer" \
    "$root/build-asan/Testing/Temporary/LastTest.log" 2>/dev/null; then
    echo "sanitizer reports in the AddressSanitizer run:"
    grep -nE "runtime error:|ERROR: (Address|Leak)Sanitizer" "$root/build-asan/Testing/Temporary/LastTest.log" | head -n 20
    status=1
fi

echo "== ThreadSanitizer build (thread tests)"
build build-tsan all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCBOLT_SANITIZE=thread -DARCBOLT_BENCH=OFF
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1:suppressions=$root/tests/support/tsan.supp" \
    ctest --output-on-failure -j "$jobs" -R "$thread_tests") || status=1

if [ -d "$root/tests/fuzz" ] && ls "$root"/tests/fuzz/*.cpp >/dev/null 2>&1; then
    echo "== Fuzzers (a short run each)"
    build build-fuzz fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCBOLT_FUZZ=ON -DARCBOLT_BENCH=OFF \
        -DARCBOLT_TESTS=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    for f in "$root"/build-fuzz/tests/fuzz_*; do
        [ -x "$f" ] || continue
        name=$(basename "$f")
        corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
        mkdir -p "$root/build-fuzz/corpus-$name"
        echo "-- $name"
        # Built without sanitizer recovery, so a report ends the run; the log is checked too.
        if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$f" -max_total_time=5 \
            -rss_limit_mb=2048 "$root/build-fuzz/corpus-$name" $( [ -d "$corpus" ] && echo "$corpus" ) \
            >"$root/build-fuzz/$name.log" 2>&1 || grep -q "runtime error:" "$root/build-fuzz/$name.log"; then
            tail -n 40 "$root/build-fuzz/$name.log"
            status=1
        fi
    done
    # The Ogg fuzzer's leak check reports a leak of the plug-in's wherever it is made.
    (cd "$root/build-fuzz" && ctest --output-on-failure --no-tests=error -R '^VorbisFuzzLeak\.') \
        || status=1
fi

exit $status
