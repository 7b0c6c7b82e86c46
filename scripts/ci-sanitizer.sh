#!/usr/bin/env bash
# Builds and runs one sanitizer preset: asan (every test) or tsan (the
# concurrency, life-cycle and stress tests, as the preset selects them).
#   bash scripts/ci-sanitizer.sh asan|tsan
# Parallelism follows the machine (at most 8), whatever the preset says.
set -euo pipefail
preset=${1:?usage: ci-sanitizer.sh asan|tsan}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
# The thread sanitizer multiplies every thread's cost; on a small machine
# its tests run two at a time so the stress test keeps its cores.
test_jobs=$jobs
if [ "$preset" = tsan ]; then
  test_jobs=$(( jobs / 2 ))
  [ "$test_jobs" -lt 1 ] && test_jobs=1
fi
ctest --preset "$preset" -j "$test_jobs"
