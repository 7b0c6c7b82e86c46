#!/usr/bin/env bash
# Checks that a build's bundle carries its files: the module, the module info
# file hosts scan and the project's licence.
#   bash scripts/check-bundle.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-bundle.sh BUILD_DIR}
bundle=$build/Spectrine.vst3/Contents
for file in "$(uname -m)-linux/Spectrine.so" Resources/moduleinfo.json Resources/licences/LICENSE; do
  if [ ! -f "$bundle/$file" ]; then
    echo "bundle: $bundle/$file missing" >&2
    exit 1
  fi
done
echo "bundle: $bundle complete"
