#!/usr/bin/env bash
# Installs what is missing, builds, and runs the engine demo.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
"${SPECTRINE_BUILD_DIR:-$root/build}/tools/spectrine-engine-demo" "$@"
