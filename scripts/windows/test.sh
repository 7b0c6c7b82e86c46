#!/usr/bin/env bash
# Builds the Windows module and its tests and runs them under Wine, in a
# private Wine prefix and Xvfb that the tests create and remove
# (tests/windows/wine-session.sh). The picture test compares with the Linux
# build in build/ (or $SPECTRINE_BUILD_DIR), which scripts/test.sh builds
# first. Prints how long each step took.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${SPECTRINE_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

bash "$root/scripts/windows/build.sh" --target all

start=$SECONDS
rc=0
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 900) || rc=$?
line=$(printf 'windows %-10s %5ss' tests $((SECONDS - start)))
echo "$line"
[ -n "${SPECTRINE_CI_SUMMARY:-}" ] && echo "$line" >>"$SPECTRINE_CI_SUMMARY"
exit $rc
