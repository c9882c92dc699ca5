#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and runs
# each one: first on every committed input under fuzz/corpus/<target>/ (the
# seeds and the regression-* files, inputs that once crashed the game), then
# for SECONDS of fuzzing (default 60). Any crash, leak, timeout or
# out-of-memory fails the run; the failing input is left in build/fuzz/crashes/.
#   tools/fuzz.sh [SECONDS] [TARGET...]
# The corpus a run grows stays in build/fuzz/corpus/<target>/ for the next run.
# Prints per target: executions, corpus size, seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(settings touch_script template config_asset font command_line event_batch analytics_queue)

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

build=build/fuzz
mkdir -p "$build/crashes"
# Besides its committed small fonts, the font corpus starts from the packaged
# interface font (copied from the assets, not committed twice).
mkdir -p "$build/corpus/font"
[ -f assets/Fonts/DejaVuSans-Bold.ttf ] && cp -n assets/Fonts/DejaVuSans-Bold.ttf "$build/corpus/font/" || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for target in "${targets[@]}"; do
  exe=$build/fuzz/fuzz_$target
  seeds=fuzz/corpus/$target
  work=$build/corpus/$target
  mkdir -p "$work"
  log=$build/fuzz_$target.log
  # Every committed input once, by name, so a regression names its file.
  # A target with no committed inputs starts from its working corpus alone.
  dirs=("$work")
  committed=()
  if [ -d "$seeds" ]; then
    dirs+=("$seeds")
    mapfile -t committed < <(find "$seeds" -type f | sort)
  fi
  if [ ${#committed[@]} -gt 0 ] && ! "$exe" -rss_limit_mb=2048 -timeout=20 "${committed[@]}" >"$log" 2>&1; then
    echo "fuzz $target: a committed input fails:" >&2
    tail -n 40 "$log" >&2
    status=1
    continue
  fi
  if ! "$exe" "${dirs[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/${target}-" >"$log" 2>&1; then
    echo "fuzz $target: failed (input in $build/crashes/):" >&2
    tail -n 40 "$log" >&2
    status=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  time=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  echo "fuzz $target: ${runs:-?} executions (${time:-?}/s) in ${seconds} s, corpus $(find "$work" -type f | wc -l) files"
done
exit $status
