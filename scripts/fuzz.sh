#!/usr/bin/env bash
# The fuzz drivers of fuzz/, built with clang, libFuzzer, ASan and UBSan in build-fuzz.
#   scripts/fuzz.sh                    runs each driver over its checked-in corpus (./test does)
#   scripts/fuzz.sh NAME [SECONDS]     fuzzes one driver (default 60 s); the new inputs it finds
#                                      go to build-fuzz/corpus/NAME, a crash to build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-fuzz
JOBS="${Q7_JOBS:-$(( $(nproc) < 3 ? $(nproc) : 3 ))}"

if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ7_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD" -j"$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ $# -ge 1 ]; then
  name="$1"
  seconds="${2:-60}"
  mkdir -p "$BUILD/corpus/$name"
  cd "$BUILD"
  exec "fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 "corpus/$name" "../fuzz/corpus/$name"
fi

status=0
for dir in fuzz/corpus/*/; do
  name="$(basename "$dir")"
  if ! "$BUILD/fuzz/fuzz_$name" "$dir"* >"$BUILD/fuzz_$name.log" 2>&1; then
    echo "fuzz driver $name failed on its corpus:"
    tail -n 30 "$BUILD/fuzz_$name.log"
    status=1
  else
    echo "fuzz driver $name: corpus passed ($(ls "$dir" | wc -l) inputs)"
  fi
done
exit $status
