#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, ASan + UBSan) and
# runs each for a bounded time, starting from its committed seeds and
# regression inputs. New inputs go to build-fuzz/ci-corpus (not committed);
# a crash leaves its input in build-fuzz/ci-artifacts and fails the step.
#   bash scripts/ci-fuzz.sh [seconds per target]   (default 60, or $SPECTRINE_FUZZ_SECONDS)
# Prints one line per target: executions, corpus size, result. With
# $SPECTRINE_CI_SUMMARY set, appends those lines to that file too.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-${SPECTRINE_FUZZ_SECONDS:-60}}
cores=$(nproc)
jobs=$cores
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$jobs" || exit 1

build=$root/build-fuzz
corpus_root=$build/ci-corpus
artifacts=$build/ci-artifacts
logs=$build/ci-logs
mkdir -p "$corpus_root" "$artifacts" "$logs"
targets=()
for binary in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$binary" ] && targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built" >&2
  exit 1
fi

run_one() {
  local name=$1
  local seeds=$root/tests/fuzz/corpus/$name
  local regressions=$root/tests/fuzz/regressions/$name
  mkdir -p "$corpus_root/$name" "$regressions"
  local extra=()
  # A host-driver input is a program of up to 64 calls (about 400 bytes);
  # libFuzzer's slow growth of input lengths would keep it at a dozen calls
  # within the few hundred runs one minute allows.
  [ "$name" = host_driver ] && extra=(-max_len=512 -len_control=0)
  "$build/tests/fuzz/fuzz_$name" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" \
    "$corpus_root/$name" "$seeds" "$regressions" >"$logs/$name.log" 2>&1
  echo $? >"$logs/$name.rc"
}

# As many targets at once as there are cores (each is one process).
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for name in "${targets[@]}"; do
  rc=$(cat "$logs/$name.rc" 2>/dev/null || echo 1)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$name.log" | awk '{print $2}' | tail -1)
  size=$(find "$corpus_root/$name" -type f | wc -l)
  if [ "$rc" -eq 0 ]; then
    result="no finding"
  else
    result="FAILED (exit $rc)"
    failed=1
    found=$(ls "$artifacts/$name-"* 2>/dev/null | head -1)
    echo "---- fuzz_$name: last lines of $logs/$name.log" >&2
    grep -v '^#\|^INFO' "$logs/$name.log" | tail -40 >&2
    [ -n "$found" ] && result="$result, input kept in $found (add it to tests/fuzz/regressions/$name once fixed)"
  fi
  line=$(printf 'fuzz %-12s %6ss  %9s executions  %5s new corpus inputs  %s' \
    "$name" "$seconds" "${execs:-?}" "$size" "$result")
  echo "$line"
  [ -n "${SPECTRINE_CI_SUMMARY:-}" ] && echo "$line" >>"$SPECTRINE_CI_SUMMARY"
done
exit $failed
