#!/usr/bin/env bash
# The threads' stacks of a Windows program that runs under Wine, for a test
# that hangs: wine-session.sh calls it before it stops a program that ran
# past its time.
#
#   wine-stacks.sh WINE EXE RAW [IMAGE...]
#
# Attaches winedbg to every process of the session that runs EXE (by its
# file name: Wine shows no Linux process ids; CTest runs each program once at
# a time), writes winedbg's backtraces to RAW and prints them on stdout, a
# process at a time, grouped: one line a frame, identical stacks once with
# their count. winedbg cannot read the DWARF 5
# that GCC 12 writes, so frames in EXE and in each IMAGE (a DLL it loads)
# are named with MinGW's addr2line from the files themselves. WINEPREFIX
# (and the rest of the session's environment) come from the caller.
set -uo pipefail
wine=${1:?usage: wine-stacks.sh WINE EXE RAW [IMAGE...]}
exe=${2:?usage: wine-stacks.sh WINE EXE RAW [IMAGE...]}
raw=${3:?usage: wine-stacks.sh WINE EXE RAW [IMAGE...]}
shift 3
name=$(basename "$exe")

# "info thread": a line "PID NAME" for each process, then "<tab>TID ..." for
# each of its threads. One winedbg command file a process of EXE.
work=$(mktemp -d)
"$wine" winedbg --command "info thread" </dev/null 2>/dev/null | awk -v name="$name" -v dir="$work" '
  /^[0-9a-f]+ / { ours = (tolower($2) == tolower(name)); if (ours) { file = dir "/" $1; print "attach 0x" $1 >file } next }
  ours && /^\t[0-9a-f]+/ { print "bt 0x" $1 >file }'
: >"$raw"
for commands in "$work"/*; do
  [ -f "$commands" ] || continue
  printf 'detach\nquit\n' >>"$commands"
  echo "Process 0x$(basename "$commands")" >>"$raw"
  timeout 120 "$wine" winedbg --file "$commands" </dev/null >>"$raw" 2>&1
done
rm -rf "$work"
if [ ! -s "$raw" ]; then
  echo "wine-stacks: no running process of $name"
  exit 1
fi

# Symbol maps: "module<TAB>offset<TAB>function [file:line]" for every frame
# in one of our images. winedbg names a module by its file name in lower
# case, without .exe or .dll.
addr2line=$(command -v x86_64-w64-mingw32-addr2line || true)
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
symbols=$(mktemp)
if [ -n "$addr2line" ] && [ -n "$objdump" ]; then
  for image in "$exe" "$@"; do
    [ -f "$image" ] || continue
    module=$(basename "$image" | tr 'A-Z' 'a-z' | sed 's/\.exe$//; s/\.dll$//')
    base=$("$objdump" -p "$image" | awk '$1 == "ImageBase" { print $2; exit }')
    [ -n "$base" ] || continue
    offsets=$(grep -o "in $module (+0x[0-9a-f]*)" "$raw" | sed 's/.*(+0x//; s/)//' | sort -u)
    [ -n "$offsets" ] || continue
    # A return address points just past its call: look up the byte before.
    addresses=$(for offset in $offsets; do printf '0x%x\n' $((0x$base + 0x$offset - 1)); done)
    # -a starts each address's answer with the address; -i adds the
    # functions inlined there, innermost first, each with its place. The
    # answers come in the order of the addresses, so the n-th is the n-th
    # offset's.
    # shellcheck disable=SC2086
    "$addr2line" -a -i -f -C -s -e "$image" $addresses |
      awk -v m="$module" -v offsets="$offsets" '
        BEGIN { n = split(offsets, offset, "\n") }
        function flush() { if (i > 0) print m "\t" offset[i] "\t" text }
        /^0x[0-9a-f]+$/ { flush(); ++i; text = ""; odd = 1; next }
        odd { name = $0; odd = 0; next }
        { text = text (text == "" ? "" : " <- ") name " [" $0 "]"; odd = 1 }
        END { flush() }' >>"$symbols"
  done
fi

# One line a frame: the function (ours named from the maps above) and its
# module; the threads with identical stacks once, most frequent first.
awk -F'\t' -v symbols="$symbols" '
  BEGIN { while ((getline line < symbols) > 0) { split(line, f, "\t"); known[f[1] "\t" f[2]] = f[3] } }
  function flush() { if (stack != "") { count[stack]++; if (!(stack in first)) { first[stack] = ++n; order[n] = stack } } stack = "" }
  /^Process 0x/ { report(); print $0 ":"; next }
  /^Backtrac/ { flush(); next }
  /^=?>? *[0-9]+ 0x[0-9a-f]+ / {
    text = $0
    if (match(text, /in [A-Za-z0-9_.-]+ \(\+0x[0-9a-f]+\)/)) {
      where = substr(text, RSTART + 3, RLENGTH - 3)
      module = where; sub(/ .*/, "", module)
      offset = where; sub(/.*\(\+0x/, "", offset); sub(/\)/, "", offset)
      frame = ((module "\t" offset) in known) ? known[module "\t" offset] " in " module : module " +0x" offset
    } else {
      sub(/^=?>? *[0-9]+ 0x[0-9a-f]+ /, "", text)
      function_name = text; sub(/[(+ ].*/, "", function_name)
      module = text; sub(/.* in /, "", module); sub(/ .*/, "", module)
      frame = function_name " in " module
    }
    stack = stack "    " frame "\n"
  }
  function report() {
    flush()
    for (i = 1; i <= n; ++i) printf "  %d thread(s):\n%s", count[order[i]], order[i]
    n = 0; delete count; delete first; delete order
  }
  END { report() }' "$raw"
rm -f "$symbols"
