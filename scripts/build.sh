#!/usr/bin/env bash
# Configures and builds into build/ (or $SPECTRINE_BUILD_DIR): the plug-in,
# the tools, the tests and the benchmarks, warnings as errors. Extra arguments
# go to the configure step (for example -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SPECTRINE_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRINE_WERROR=ON \
  -DSPECTRINE_BUILD_TESTS=ON -DSPECTRINE_BUILD_TOOLS=ON -DSPECTRINE_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
