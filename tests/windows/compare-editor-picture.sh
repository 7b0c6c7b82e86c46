#!/usr/bin/env bash
# The Windows build's editor picture, drawn under Wine, against the Linux
# build's picture of the same packets: equal pixel for pixel.
#   compare-editor-picture.sh LINUX_PROGRAM WINDOWS_EXE SESSION_SCRIPT SESSION_DIR WORK_DIR
set -uo pipefail
linux_program=$1 windows_exe=$2 session=$3 session_dir=$4 work=$5
if [ ! -x "$linux_program" ]; then
  echo "no Linux build of the picture program at $linux_program:"
  echo "build the Linux tree first (scripts/build.sh) or set SPECTRINE_LINUX_BUILD_DIR"
  exit 1
fi
mkdir -p "$work"
reference=$work/editor-picture-linux.raw
"$linux_program" "$reference" || { echo "the Linux picture program failed"; exit 1; }
# Wine sees / as drive Z:.
windows_reference="Z:$(echo "$reference" | tr / '\\')"
bash "$session" run "$session_dir" "$windows_exe" --compare "$windows_reference"
