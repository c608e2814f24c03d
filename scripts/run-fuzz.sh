#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each of them for a while
# on the seed corpus of fuzz/corpus, a few at a time.
#   scripts/run-fuzz.sh [seconds per target] [targets at once] [target...]
# Inputs that break a property are kept in build-fuzz/findings/; the corpus
# each run grows stays in build-fuzz/corpus/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
at_once=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
# Absolute paths: each target works in a scratch directory of its own.
top=$(pwd)
bin=$top/build-fuzz/fuzz-bin
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(free_read_compact free_read_wide text_line field_format history trackcopy
           driftcurve_input pullslope_input levelgrid_input frequency_table planet_modes_table)
fi
# clang and its fuzzer runtime, when missing (as root).
scripts/ensure-deps.sh build fuzz
# Only the fuzz targets and the libraries they link are built.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}" >/dev/null
mkdir -p build-fuzz/findings build-fuzz/logs

# Longer inputs where length is what the property is about.
max_len() {
  case "$1" in
    text_line) echo 262144 ;;
    history|trackcopy|frequency_table|planet_modes_table) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# The sanitizer keeps freed blocks apart for a while; a small quarantine
# keeps the resident size of a long run down.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

run_one() {
  local t=$1
  mkdir -p "$top/build-fuzz/corpus/$t"
  if "$bin/${t}_fuzz" -max_total_time="$seconds" -max_len="$(max_len "$t")" -rss_limit_mb=2560 \
      -timeout=20 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/findings/$t-" \
      "$top/build-fuzz/corpus/$t" "$top/fuzz/corpus/$t" >"build-fuzz/logs/$t.log" 2>&1; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$t.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz $t: FINDING (build-fuzz/logs/$t.log)"
    grep -E 'property failed|ERROR:|SUMMARY' "build-fuzz/logs/$t.log" | head -5
    return 1
  fi
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$at_once" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
