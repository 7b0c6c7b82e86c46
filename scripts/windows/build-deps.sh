#!/usr/bin/env bash
# Builds the drawing stack of the Windows module, zlib, libpng, FreeType,
# pixman and Cairo, as static MinGW-w64 libraries from Debian's own source
# packages: the same upstream versions and Debian patches as the Linux
# libraries, so both modules draw the same pixels.
#
#   bash scripts/windows/build-deps.sh      prints the install prefix on stdout
#
# Cache: ${SPECTRINE_WIN_DEPS_DIR:-<checkout>/build-windows-deps}/<key>/prefix,
# where the key hashes every source version (listed in prefix/VERSIONS.txt)
# with this script, the toolchain file and our patches; an existing prefix with that key is reused
# as it is, so only a new version (or a new recipe) rebuilds. <cache>/current
# points at the prefix last built or reused; the Windows CMake build reads it.
# Another checkout's cache serves as well: set SPECTRINE_WIN_DEPS_DIR to it.
# Cold, 8 jobs: about 110 s (Cairo 60 s of it); cached: about 1 s.
#
# Sources: `apt-get source` through a private apt configuration under the
# cache, whose deb-src entries are the machine's own apt sources (address and
# suite read from /etc/apt/sources.list and /etc/apt/sources.list.d/ at run
# time, only the suites of this release). The version fetched is the source
# version of the installed Linux library where there is one, so the two
# builds match.
#
# Patches: Debian's series applies in order, minus those named in
# scripts/windows/patches/<package>/skip (one file name a line, with why);
# then ours, scripts/windows/patches/<package>/*.patch, in name order.
# Logs of every step: <cache>/<key>/logs/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/scripts/windows
cache=${SPECTRINE_WIN_DEPS_DIR:-$root/build-windows-deps}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
host=x86_64-w64-mingw32
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

say() { echo "build-deps: $*" >&2; }
die() { echo "build-deps: $*" >&2; exit 1; }

for tool in $host-gcc-posix $host-g++-posix $host-ar $host-ranlib apt-get dpkg-source autoreconf meson ninja make pkg-config; do
  command -v "$tool" >/dev/null || die "$tool missing: install the packages of scripts/apt/windows.txt (bash scripts/install-deps.sh)"
done

# The Debian source packages, each with the installed binary package whose
# source version it should match.
packages=(zlib:zlib1g libpng1.6:libpng16-16 freetype:libfreetype6 pixman:libpixman-1-0 cairo:libcairo2)

# ---- private apt configuration ------------------------------------------
apt_dir=$cache/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"

# machine_sources: the machine's own apt entries, "uri suite signed-by".
source "$root/scripts/lib/machine-sources.sh"

list=$apt_dir/sources.list.d/spectrine-src.list
entries=$(machine_sources | awk -v c="$codename" '$2 == c || index($2, c "-") == 1' | sort -u)
[ -n "$entries" ] || die "no apt source for $codename found in /etc/apt/sources.list or /etc/apt/sources.list.d/*.sources"
: >"$list.new"
while read -r uri suite signed; do
  options=""
  [ -n "$signed" ] && options="[signed-by=$signed] "
  echo "deb-src ${options}$uri $suite main" >>"$list.new"
done <<<"$entries"

apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts="$apt_dir/none"
  -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=true)

# The index is refreshed when the entries change or once a day.
stamp=$apt_dir/lists/.updated
if ! cmp -s "$list" "$list.new" || [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
  mv "$list.new" "$list"
  say "apt-get update (private source index)"
  apt-get "${apt_options[@]}" update -qq >"$apt_dir/update.log" 2>&1 ||
    { cat "$apt_dir/update.log" >&2; die "apt-get update failed"; }
  touch "$stamp"
else
  rm -f "$list.new"
fi

# Source version of each package: the installed library's where the index
# has it, else the newest the archive serves (a version listed in the index
# may still be missing from a mirror). Downloads stay in <cache>/sources,
# one folder per version, so a cached run needs no download.
fetch() {
  local src=$1 v=$2 dir=$cache/sources/$1_${2//:/_}
  [ -f "$dir/.complete" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  say "fetch $src $v"
  if (cd "$dir" && apt-get "${apt_options[@]}" source --download-only -qq "$src=$v") >"$dir/fetch.log" 2>&1; then
    touch "$dir/.complete"
    return 0
  fi
  # A mirror may lack a format-1.0 package's .diff.gz (Debian's packaging
  # only); the orig tarball, fetched and checked by apt, is then built alone.
  if [ "$(grep -c '^E: Failed to fetch [a-z+]*:' "$dir/fetch.log")" -eq 1 ] &&
     grep -q '^E: Failed to fetch .*\.diff\.gz ' "$dir/fetch.log" &&
     ls "$dir"/*.dsc "$dir"/*.orig.tar.* >/dev/null 2>&1; then
    say "$src $v: no .diff.gz served; building the orig tarball without Debian's packaging diff"
    touch "$dir/.orig-only" "$dir/.complete"
    return 0
  fi
  say "$src $v: not served ($(grep -m1 '^E:' "$dir/fetch.log" || true))"
  return 1
}
declare -A version
for entry in "${packages[@]}"; do
  src=${entry%%:*}
  bin=${entry#*:}
  listed=$(apt-cache "${apt_options[@]}" showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru)
  [ -n "$listed" ] || die "no source package $src in the private index"
  installed=$(dpkg-query -W -f='${source:Version}' "$bin" 2>/dev/null || true)
  candidates=()
  if [ -n "$installed" ] && grep -xF "$installed" <<<"$listed" >/dev/null; then
    candidates+=("$installed")
  fi
  mapfile -t -O ${#candidates[@]} candidates < <(grep -vxF "${installed:-none}" <<<"$listed")
  for v in "${candidates[@]}"; do
    if fetch "$src" "$v"; then
      version[$src]=$v
      break
    fi
  done
  [ -n "${version[$src]:-}" ] || die "no version of $src could be fetched (logs: $cache/sources/${src}_*/fetch.log)"
  if [ -n "$installed" ] && [ "$installed" != "${version[$src]}" ]; then
    say "$src: building ${version[$src]}; the installed Linux library is $installed"
  fi
done

# ---- cache key ----------------------------------------------------------
recipe=$( (cat "${BASH_SOURCE[0]}" "$root/cmake/mingw-w64-x86_64.cmake"
  find "$here/patches" -type f | LC_ALL=C sort | xargs cat
  $host-gcc-posix --version | head -1) | sha256sum | cut -c1-12)
versions=""
for entry in "${packages[@]}"; do
  src=${entry%%:*}
  versions+="$src ${version[$src]}"$'\n'
done
# Short and free of characters make or libtool dislike (":" "%" "+").
key=mingw64-$( (echo "$versions"; echo "$recipe") | sha256sum | cut -c1-16)
work=$cache/$key
prefix=$work/prefix
if [ -f "$prefix/.complete" ]; then
  say "cached: $prefix"
  ln -sfn "$key/prefix" "$cache/current"
  echo "$prefix"
  exit 0
fi

say "building into $work ($jobs jobs)"
rm -rf "$work"
mkdir -p "$work/src" "$work/logs" "$prefix"
logs=$work/logs
timings=$logs/timings.txt
: >"$timings"

# ---- fetch and unpack ---------------------------------------------------
# Unpacks the source package into $work/src/<package> with Debian's patches
# applied (less the skipped ones), then ours.
unpack() {
  local src=$1 v=${version[$1]} dir=$work/src/$1 download=$cache/sources/$1_${version[$1]//:/_}
  local dsc
  dsc=$(ls "$download"/*.dsc)
  if [ -f "$download/.orig-only" ]; then
    mkdir -p "$dir"
    tar -xf "$(ls "$download"/*.orig.tar.* | head -1)" -C "$dir" --strip-components=1
    echo "orig tarball only (the mirror served no .diff.gz)" >>"$logs/$src-patches.log"
  else
    dpkg-source --skip-patches -x "$dsc" "$dir" >>"$logs/$src-fetch.log" 2>&1 ||
      { cat "$logs/$src-fetch.log" >&2; die "dpkg-source -x $dsc failed"; }
  fi
  local skip=$here/patches/$src/skip patch name
  if [ -f "$dir/debian/patches/series" ]; then
    while read -r name _; do
      [ -n "$name" ] || continue
      case $name in \#*) continue ;; esac
      if [ -f "$skip" ] && sed 's/#.*//' "$skip" | grep -qxF "$name"; then
        echo "skipped Debian patch $name" >>"$logs/$src-patches.log"
        continue
      fi
      patch -d "$dir" -p1 -s -N <"$dir/debian/patches/$name" >>"$logs/$src-patches.log" 2>&1 ||
        die "Debian patch $src/$name does not apply (see $logs/$src-patches.log); name it in $skip"
      echo "applied Debian patch $name" >>"$logs/$src-patches.log"
    done <"$dir/debian/patches/series"
  fi
  for patch in "$here/patches/$src"/*.patch; do
    [ -f "$patch" ] || continue
    patch -d "$dir" -p1 -s -N <"$patch" >>"$logs/$src-patches.log" 2>&1 ||
      die "our patch $patch does not apply to $src $v (see $logs/$src-patches.log)"
    echo "applied our patch $(basename "$patch")" >>"$logs/$src-patches.log"
  done
}

# ---- build --------------------------------------------------------------
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export RC=$host-windres STRIP=$host-strip
export CFLAGS="-O2 -g0" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export PKG_CONFIG="pkg-config --static" PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=""
autotools=(--host=$host --prefix="$prefix" --disable-shared --enable-static)

timed() {
  local name=$1 start=$SECONDS
  shift
  say "build $name"
  # In the background so that set -e holds inside the step.
  "$@" >"$logs/$name-build.log" 2>&1 &
  wait $! || { tail -40 "$logs/$name-build.log" >&2; die "$name failed (log: $logs/$name-build.log)"; }
  echo "$name $((SECONDS - start))s" >>"$timings"
}

build_zlib() {
  cd "$work/src/zlib"
  CHOST=$host ./configure --static --prefix="$prefix"
  make -j"$jobs" libz.a
  make install
}

build_libpng() {
  cd "$work/src/libpng1.6"
  autoreconf -fi
  ./configure "${autotools[@]}"
  make -j"$jobs"
  make install
}

build_freetype() {
  cd "$work/src/freetype"
  ./configure "${autotools[@]}" --without-harfbuzz --without-bzip2 --without-brotli --with-zlib=yes --with-png=yes
  make -j"$jobs"
  make install
}

build_pixman() {
  cd "$work/src/pixman"
  cat >cross.txt <<CROSS
[binaries]
c = '$host-gcc-posix'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  CFLAGS= CPPFLAGS= LDFLAGS= meson setup _build --cross-file cross.txt --prefix="$prefix" --libdir=lib \
    --buildtype=release --default-library=static -Dgtk=disabled -Dlibpng=disabled -Dtests=disabled
  ninja -C _build -j"$jobs"
  ninja -C _build install
}

build_cairo() {
  cd "$work/src/cairo"
  NOCONFIGURE=1 GTKDOCIZE=true autoreconf -fi
  # _FORTIFY_SOURCE would need MinGW's libssp; the UTF-16 helper is needed
  # on Windows even without the win32 font back end.
  CPPFLAGS="$CPPFLAGS -DCAIRO_HAS_UTF8_TO_UTF16=1" CFLAGS="$CFLAGS -Wp,-U_FORTIFY_SOURCE" \
    ./configure "${autotools[@]}" --enable-png --enable-ft --disable-fc \
    --disable-xlib --disable-xlib-xrender --disable-xcb --disable-xcb-shm --disable-gobject \
    --disable-trace --disable-interpreter --disable-script --disable-ps --disable-pdf --disable-svg \
    --disable-win32 --disable-win32-font --disable-valgrind --disable-gtk-doc --disable-full-testing \
    --disable-symbol-lookup
  make -C src -j"$jobs"
  make -C src install
}

total_start=$SECONDS
for entry in "${packages[@]}"; do
  unpack "${entry%%:*}"
done
echo "unpack $((SECONDS - total_start))s" >>"$timings"
timed zlib build_zlib
timed libpng build_libpng
timed freetype build_freetype
timed pixman build_pixman
timed cairo build_cairo

# Licence texts of what the module links statically, for the bundle.
mkdir -p "$prefix/licences"
for entry in "${packages[@]}"; do
  src=${entry%%:*}
  [ -f "$work/src/$src/debian/copyright" ] && cp "$work/src/$src/debian/copyright" "$prefix/licences/$src.copyright.txt"
  find "$work/src/$src" -maxdepth 2 \( -path "$work/src/$src/docs/*" -o -path "$work/src/$src/*" ! -path "$work/src/$src/*/*" \) -type f \( -name 'COPYING*' -o -name 'LICENSE*' -o -name 'FTL.TXT' \) |
    while read -r file; do cp "$file" "$prefix/licences/$src.$(basename "$file").txt"; done
done
printf '%s' "$versions" >"$prefix/VERSIONS.txt"
echo "total $((SECONDS - total_start))s ($jobs jobs)" >>"$timings"
cat "$timings" >&2
rm -rf "$work/src"
touch "$prefix/.complete"
ln -sfn "$key/prefix" "$cache/current"
echo "$prefix"
