#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux suite,
# then the Windows module's tests under Wine (scripts/windows/test.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
rc=0
(cd "${SPECTRINE_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || rc=$?
SPECTRINE_SKIP_INSTALL=1 bash "$root/scripts/windows/test.sh" || rc=$?
exit $rc
