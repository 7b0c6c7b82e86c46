#!/usr/bin/env bash
# The build a packager makes: a plain Release configure with the default
# options (the plug-in alone: no tests, tools or benchmarks), warnings as
# errors, into build-release/. Checks that the bundle carries its files.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-release
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPECTRINE_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
bash "$root/scripts/check-bundle.sh" "$build"
