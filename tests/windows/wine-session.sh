#!/usr/bin/env bash
# A private Wine session for the Windows tests: a Wine prefix and a virtual
# X server (Xvfb) of their own, created once per test run and removed at the
# end, so no other prefix or display is ever touched.
#
#   wine-session.sh start DIR          makes DIR/prefix, starts Xvfb and a
#                                      persistent wineserver; writes DIR/session.env
#   wine-session.sh run DIR EXE ARGS   runs EXE under Wine in that session
#                                      (DISPLAY set, output through a file),
#                                      at most $SPECTRINE_WINE_RUN_TIMEOUT s
#                                      (600); past that it prints the
#                                      threads' stacks, stops EXE, exits 124
#   wine-session.sh stop DIR           stops the session's wineserver and
#                                      Xvfb (by their recorded ids), removes DIR/prefix
#
# CTest drives it as a fixture (tests/windows/WineTests.cmake): the start
# and stop tests carry FIXTURES_SETUP / FIXTURES_CLEANUP "spectrine_wine",
# and every Windows test requires it.
#
# Wine's output goes to files, never through a pipe (a pipe held open by
# wineserver keeps its reader waiting). WINEDEBUG=-all unless set.
set -uo pipefail
command=${1:?usage: wine-session.sh start|run|stop DIR [EXE ARGS...]}
dir=${2:?usage: wine-session.sh start|run|stop DIR [EXE ARGS...]}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
env_file=$dir/session.env
logs=$dir/logs
mkdir -p "$logs"

wine=${SPECTRINE_WINE:-}
if [ -z "$wine" ]; then
  for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
      wine=$(command -v "$candidate")
      break
    fi
  done
fi
wineserver=${SPECTRINE_WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver64)}
[ -n "$wine" ] || { echo "wine-session: wine not found (scripts/apt/windows.txt)" >&2; exit 1; }
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No menu entries, file associations or Mono/Gecko installers.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml,winemenubuilder.exe="}

# True when the pid is alive and runs the named program.
runs() {
  local pid=$1 name=$2
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$name"
}

stop_session() {
  if [ -d "$prefix" ]; then
    "$wineserver" -k >/dev/null 2>&1 </dev/null
    "$wineserver" -w >/dev/null 2>&1 </dev/null
  fi
  if [ -f "$env_file" ]; then
    local xvfb_pid
    xvfb_pid=$(sed -n 's/^XVFB_PID=//p' "$env_file")
    if runs "$xvfb_pid" Xvfb; then
      kill "$xvfb_pid" 2>/dev/null
      for _ in $(seq 50); do runs "$xvfb_pid" Xvfb || break; sleep 0.1; done
      runs "$xvfb_pid" Xvfb && kill -9 "$xvfb_pid" 2>/dev/null
    fi
    rm -f "$env_file"
  fi
  rm -rf "$prefix"
}

case $command in
start)
  # A session left behind by an interrupted run goes first.
  stop_session
  start=$SECONDS
  command -v Xvfb >/dev/null || { echo "wine-session: Xvfb not found" >&2; exit 1; }
  # Xvfb picks a free display itself and writes its number to fd 3.
  rm -f "$dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset \
    3>"$dir/display" </dev/null >"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  number=$(tr -dc '0-9' <"$dir/display")
  if [ -z "$number" ] || ! runs "$xvfb_pid" Xvfb; then
    echo "wine-session: Xvfb did not start (log: $logs/xvfb.log)" >&2
    cat "$logs/xvfb.log" >&2
    # Ours, whatever state it is in: never left behind.
    kill "$xvfb_pid" 2>/dev/null
    exit 1
  fi
  printf 'DISPLAY=:%s\nXVFB_PID=%s\n' "$number" "$xvfb_pid" >"$env_file"
  export DISPLAY=:$number
  # One server for the whole run, persistent: later programs start in well
  # under a second.
  mkdir -p "$prefix"
  setsid "$wineserver" -p </dev/null >"$logs/wineserver.log" 2>&1 &
  if ! "$wine" wineboot --init >"$logs/wineboot.log" 2>&1 </dev/null; then
    echo "wine-session: wineboot failed (log: $logs/wineboot.log)" >&2
    cat "$logs/wineboot.log" >&2
    stop_session
    exit 1
  fi
  echo "wine-session: prefix $prefix, display :$number, ready in $((SECONDS - start)) s"
  ;;
run)
  [ -f "$env_file" ] || { echo "wine-session: no session in $dir (start it first)" >&2; exit 1; }
  exe=${1:?usage: wine-session.sh run DIR EXE [ARGS...]}
  shift
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$env_file")
  export DISPLAY
  log=$(mktemp "$logs/$(basename "$exe" .exe).XXXXXX.log")
  "$wine" "$exe" "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  # Bounded: a program still running after its time is stopped, with what
  # it printed so far and its threads' stacks, so a hang fails here, clearly
  # and in time, instead of at CTest's own time-out, which shows nothing.
  limit=${SPECTRINE_WINE_RUN_TIMEOUT:-600}
  ticks=0
  while kill -0 "$pid" 2>/dev/null && [ $ticks -lt $((limit * 5)) ]; do
    sleep 0.2
    ticks=$((ticks + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    cat "$log"
    echo "wine-session: $(basename "$exe") still running after $limit s: stopped. Its threads:"
    # The DLLs whose frames to name as well, ':'-separated.
    IFS=: read -r -a images <<<"${SPECTRINE_WINE_SYMBOL_IMAGES:-}"
    bash "$(dirname "${BASH_SOURCE[0]}")/wine-stacks.sh" "$wine" "$exe" "${log%.log}.stacks" "${images[@]}"
    echo "wine-session: winedbg's own output: ${log%.log}.stacks"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 124
  fi
  wait "$pid"
  rc=$?
  cat "$log"
  rm -f "$log"
  exit $rc
  ;;
stop)
  stop_session
  echo "wine-session: stopped"
  ;;
*)
  echo "wine-session: unknown command $command" >&2
  exit 2
  ;;
esac
