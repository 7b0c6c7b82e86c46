#!/usr/bin/env bash
# Shows the plain build working on a Debian 12 system that has only the
# plug-in's packages: makes a minimal bookworm root file system in a temporary
# folder (debootstrap --variant=minbase, from the machine's own Debian archive
# as its apt sources name it), installs into it only the packages of
# scripts/apt/plugin.txt (the list the README gives packagers), and there, on a
# clean `git archive` of HEAD, runs
#
#   cmake -S . -B b -DCMAKE_BUILD_TYPE=Release && cmake --build b -j<n>
#
# then checks the bundle (scripts/check-bundle.sh) and that neither the system
# nor the configure saw a test or benchmark package. Prints each step's time.
# The list, the README and the source are all taken as HEAD has them:
# uncommitted changes are not checked.
# As root; not part of CI (it downloads a Debian base system).
#
#   bash scripts/check-plain-build.sh [--keep] [--jobs N]
#
# --keep leaves the root file system in place (its path is printed).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite=bookworm
keep=0
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

say() { echo "check-plain-build: $*" >&2; }
die() { say "$*"; exit 1; }

while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    *) die "unknown option $1 (usage: check-plain-build.sh [--keep] [--jobs N])" ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || die "run as root: debootstrap and chroot need it"

# ---- the package list, and the README's copy of it, both as in HEAD ------
mapfile -t packages < <(git -C "$root" show HEAD:scripts/apt/plugin.txt |
  sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
[ ${#packages[@]} -gt 0 ] || die "scripts/apt/plugin.txt lists no package"
readme_list=$(git -C "$root" show HEAD:README.md | awk '/^### Building the plug-in alone/ { f = 1; next } /^#/ { f = 0 } f' |
  tr '\n' ' ' | sed -n 's/[^(]*(`\([^`]*\)`).*/\1/p')
[ -n "$readme_list" ] || die "README.md: no package list (in parentheses and backticks) under \"### Building the plug-in alone\""
if [ "$(tr ' ' '\n' <<<"$readme_list" | grep -v '^$' | sort -u)" != "$(printf '%s\n' "${packages[@]}")" ]; then
  die "README.md lists \"$readme_list\" for the plain build; scripts/apt/plugin.txt has \"${packages[*]}\""
fi

# ---- the archive: the machine's own entries for this release -------------
source "$root/scripts/lib/machine-sources.sh"
entries=$(machine_sources | awk -v c="$suite" '$2 == c || index($2, c "-") == 1' | sort -u)
mirror=$(awk -v c="$suite" '$2 == c { print $1; exit }' <<<"$entries")
keyring=$(awk -v c="$suite" '$2 == c { print $3; exit }' <<<"$entries")
[ -n "$mirror" ] || die "no apt source for $suite in /etc/apt/sources.list or /etc/apt/sources.list.d/*.sources"

# ---- steps, their times, and the clean-up whatever happens ---------------
work=$(mktemp -d "${TMPDIR:-/tmp}/spectrine-plain-build.XXXXXX")
rootfs=$work/rootfs
times=()

step() {
  local name=$1 start
  shift
  say "$name ..."
  start=$(date +%s)
  "$@"
  times+=("$(printf '  %-12s %5ss' "$name" "$(($(date +%s) - start))")")
}

cleanup() {
  local rc=$?
  set +e
  # debootstrap unmounts what it mounted; never delete through a mount.
  if grep -q " $rootfs[/ ]" /proc/mounts; then
    say "something is still mounted under $rootfs: left in place"
  elif [ "$keep" -eq 1 ]; then
    say "root file system kept: $rootfs"
  else
    rm -rf --one-file-system "$work"
  fi
  if [ ${#times[@]} -gt 0 ]; then
    echo "step times:"
    printf '%s\n' "${times[@]}"
  fi
  if [ "$rc" -eq 0 ]; then echo "plain build: passed"; else echo "plain build: FAILED (exit $rc)"; fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command inside the root file system with a clean environment.
in_root() {
  chroot "$rootfs" /usr/bin/env -i HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# Runs a command with its output in a log; shows the log's end if it fails.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "failed: $* (log: $log)"
    return 1
  fi
}

install_debootstrap() {
  command -v debootstrap >/dev/null && return 0
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}

make_root() {
  logged "$work/debootstrap.log" debootstrap --variant=minbase ${keyring:+--keyring="$keyring"} \
    "$suite" "$rootfs" "$mirror"
  # The same archive entries as this machine (release, updates, security).
  : >"$rootfs/etc/apt/sources.list"
  while read -r uri entry_suite signed; do
    local options=""
    [ -n "$signed" ] && [ -f "$rootfs$signed" ] && options="[signed-by=$signed] "
    echo "deb ${options}$uri $entry_suite main" >>"$rootfs/etc/apt/sources.list"
  done <<<"$entries"
  cp -L /etc/resolv.conf "$rootfs/etc/resolv.conf"
}

# Neither apt and dpkg here nor the build need /proc, so none is mounted.
install_packages() {
  logged "$work/apt-update.log" in_root apt-get update -q
  logged "$work/apt-install.log" in_root apt-get install -y -q --no-install-recommends "${packages[@]}"
}

copy_source() {
  mkdir "$rootfs/src"
  git -C "$root" archive --format=tar HEAD | tar -x -C "$rootfs/src"
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    say "note: uncommitted changes are not in the archive of HEAD ($(git -C "$root" rev-parse --short HEAD))"
  fi
}

configure() {
  in_root sh -c 'cd /src && cmake -S . -B b -DCMAKE_BUILD_TYPE=Release' >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; return 1; }
  echo "configure output:"
  sed 's/^/  /' "$work/configure.log"
}

build() {
  logged "$work/build.log" in_root sh -c "cd /src && cmake --build b -j$jobs"
  tail -n 1 "$work/build.log"
}

# Neither the system nor the configure may have seen what only the tests, the
# tools or the benchmarks need, or the build above proves nothing about them.
check() {
  bash "$root/scripts/check-bundle.sh" "$rootfs/src/b"
  local found=""
  local header
  for header in gtest/gtest.h gmock/gmock.h benchmark/benchmark.h fftw3.h sndfile.h nlohmann/json.hpp; do
    [ -e "$rootfs/usr/include/$header" ] && found+=" /usr/include/$header"
  done
  found+=$(find "$rootfs/usr/include" -iname 'kiss*fft*.h*' -printf ' /usr/include/%P' -quit)
  [ -z "$found" ] || die "test-only headers in the root file system:$found"
  local seen
  seen=$(grep -i -E 'gtest|gmock|benchmark|fftw|kiss|sndfile|nlohmann' "$rootfs/src/b/CMakeCache.txt" |
    grep -v -E '^SPECTRINE_BUILD_(TESTS|TOOLS|BENCHMARKS):BOOL=OFF$' | grep -v '^//' || true)
  [ -z "$seen" ] || die "the configure looked at test-only dependencies:"$'\n'"$seen"
  echo "options: $(grep -E '^SPECTRINE_[A-Z_]+:BOOL=' "$rootfs/src/b/CMakeCache.txt" | tr '\n' ' ')"
  echo "none of GoogleTest, Google Benchmark, FFTW, KissFFT, libsndfile, nlohmann-json in the root file system or the configure"
  echo "packages installed (${#packages[@]}, from scripts/apt/plugin.txt): ${packages[*]}"
  echo "root file system: $(in_root dpkg-query -W -f='.\n' | wc -l) packages, $(du -sh --exclude=src "$rootfs" | cut -f1)"
}

say "archive $mirror ($suite), $jobs jobs, in $work"
step prepare install_debootstrap
step debootstrap make_root
step packages install_packages
step source copy_source
step configure configure
step build build
step check check
