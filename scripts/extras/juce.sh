#!/usr/bin/env bash
# Test-only: unpacks Debian's JUCE sources into third_party-unpacked/juce so
# that tests/vst3-abi can compare our VST 3 declarations with the interface
# headers shipped inside them and drive the built module through those
# headers, and tests/juce-host can build an independent host from the JUCE
# modules. Nothing of it is ever built into the product or committed.
# Idempotent and silent once the tree is there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dest=$root/third_party-unpacked/juce
stamp=$dest/.unpacked

[ -e "$stamp" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The interface headers themselves are in the -data package.
packages=(juce-modules-source juce-modules-source-data)
if ! apt-get download "${packages[@]}" >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq >/dev/null
  apt-get download "${packages[@]}" >/dev/null
fi
rm -rf "$dest"
mkdir -p "$dest"
for deb in ./*.deb; do
  dpkg-deb -x "$deb" "$dest"
done
touch "$stamp"
echo "JUCE sources unpacked into $dest"
