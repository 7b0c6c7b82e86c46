#!/usr/bin/env bash
# Builds the Windows bundle from Linux: installs what is missing, builds the
# MinGW drawing stack (scripts/windows/build-deps.sh, cached), configures
# build-windows/ (or $SPECTRINE_WINDOWS_BUILD_DIR) with the MinGW-w64
# toolchain and builds the module:
#   build-windows/Spectrine.vst3/Contents/x86_64-win/Spectrine.vst3
# with the licence texts of everything it carries in build-windows/licences.
# Extra arguments go to cmake --build (--target all builds the tests too).
# Prints how long each step took.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${SPECTRINE_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
[ "${SPECTRINE_SKIP_INSTALL:-0}" = 1 ] || bash "$root/scripts/install-deps.sh"

timing() {
  local line
  line=$(printf 'windows %-10s %5ss' "$1" "$2")
  echo "$line"
  [ -n "${SPECTRINE_CI_SUMMARY:-}" ] && echo "$line" >>"$SPECTRINE_CI_SUMMARY"
  return 0
}

start=$SECONDS
prefix=$(bash "$root/scripts/windows/build-deps.sh")
timing deps $((SECONDS - start))

start=$SECONDS
cmake -S "$root" -B "$build" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPECTRINE_WERROR=ON -DSPECTRINE_BUILD_TESTS=ON \
  -DSPECTRINE_WIN_DEPS_PREFIX="$prefix" \
  -DSPECTRINE_LINUX_BUILD_DIR="${SPECTRINE_BUILD_DIR:-$root/build}" >/dev/null
if [ $# -eq 0 ]; then
  set -- --target spectrine_module
fi
cmake --build "$build" -j"$jobs" "$@"
timing build $((SECONDS - start))
echo "Windows bundle: $build/Spectrine.vst3 (licences: $build/licences)"
