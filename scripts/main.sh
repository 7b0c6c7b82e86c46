#!/usr/bin/env bash
# Installs what is missing, builds everything, installs the plug-in bundle
# into the per-user VST 3 folder and renders the demo with spectrine-render.
# Extra arguments go to spectrine-render (for example --scale 2).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${SPECTRINE_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

cmake --install "$build" >/dev/null
vst3_dir=$(sed -n 's/^SPECTRINE_VST3_INSTALL_DIR:PATH=//p' "$build/CMakeCache.txt")

png="$build/spectrine-demo.png"
csv="$build/spectrine-demo.csv"
"$build/tools/spectrine-render" --quiet -o "$png" --csv "$csv" "$@"

cat <<TEXT

Spectrine is built and installed.

  Plug-in:  $vst3_dir/Spectrine.vst3
  Picture:  $png
            (the editor at the end of the built-in demo: a piano-like
            C major chord, then A minor)
  Numbers:  $csv
            (one row per 20 ms: the 108 magnitudes C1..B9, the pitch-class
            profile and the nine octave means)

To use it in a host: start a VST 3 host for Linux (Ardour, REAPER, Bitwig
Studio, Carla, ...), let it rescan its plug-ins if it asks (~/.vst3 is one of
the folders every host searches), insert "Spectrine" (by Maplewick) as an
effect on a mono or stereo track and open its editor. The audio passes
through unchanged.

To analyse a file of your own:
  $build/tools/spectrine-render song.wav -o song.png --csv song.csv
  $build/tools/spectrine-render --help
TEXT
