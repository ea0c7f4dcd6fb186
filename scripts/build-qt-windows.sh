#!/usr/bin/env bash
# Cross-builds a static Qt (qtbase: Core, Gui, Widgets, Test) for 64-bit Windows with mingw-w64,
# once, into a cache folder outside the work tree, and prints its prefix. A later run with the
# same Qt version, options and toolchain file only prints the prefix.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH="$(scripts/build-qt-windows.sh)"
#
# The source is Debian's own qt6-base, the very version of the host's Qt, fetched with
# `apt-get source`: the host's moc, rcc and uic then serve the Windows build as they are, and
# nothing comes from anywhere but the machine's apt sources. Where those have no deb-src entry,
# one is added next to them, copied from their deb entries.
#
# Two traps of Debian's Qt 6.4.2 source:
#  - Its tarball lacks the Wintab header (wintab.h), so tablet events are switched off.
#  - Direct2D must stay on: without it, 6.4.2 still refers to the DirectWrite font database
#    and the link fails on its undefined symbols.
#
# The build took 28 minutes here on 2 cores (nice -n 19, so other work goes on; 58 minutes while
# another build shared the cores), and the prefix holds about 110 MB. A static Widgets program
# linked against it is one .exe of 37 MB (20 MB stripped) that imports Windows DLLs only.
# QT_WINDOWS_CACHE moves the cache folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tidax-qt-windows}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  dpkg-dev cmake ninja-build qt6-base-dev
)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The Windows Qt must match the host's tools to the Debian revision, so its source version is
# the one the host's qt6-base-dev was built from.
source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
qt_version=${source_version%%[+~-]*}

options=(
  -xplatform win32-g++ -qt-host-path /usr
  -static -static-runtime -release
  -opensource -confirm-license -nomake examples -nomake tests
  -no-pkg-config
  -qt-zlib -qt-pcre -qt-freetype -qt-harfbuzz -qt-libpng -qt-libjpeg
  -no-feature-tabletevent
  -feature-direct2d
  -no-opengl -no-dbus
  -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
  -no-feature-printsupport
)
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
hash=$({
  echo "$source_version"
  printf '%s\n' "${options[@]}"
  cat "$toolchain"
} | sha256sum | cut -c1-12)
prefix="$cache_root/$qt_version-$hash"

if [ -f "$prefix/.built" ]; then
  echo "$prefix"
  exit 0
fi
# Two runs at once (a developer and CI on one machine) build one after the other; the second
# then finds the first one's prefix.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.built" ]; then
  echo "$prefix"
  exit 0
fi

# A deb-src twin of every enabled deb entry, deb822 and one-line alike, so that `apt-get source`
# asks the same mirrors, suites and keys as the binary packages came from.
existing() {
  local file
  for file in "$@"; do [ -f "$file" ] && echo "$file"; done
  return 0
}
deb_src_entries() {
  local files
  mapfile -t files < <(existing /etc/apt/sources.list.d/*.sources)
  [ ${#files[@]} -eq 0 ] || awk '
    function flush() {
      if (stanza != "" && is_deb && enabled) printf "%s%s", (printed++ ? "\n" : ""), stanza
      stanza = ""; is_deb = 0; enabled = 1
    }
    BEGIN { enabled = 1 }
    FNR == 1 { flush() }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    tolower($0) ~ /^types:/ {
      if ($0 ~ /[: \t]deb([ \t]|$)/) is_deb = 1
      stanza = stanza "Types: deb-src\n"; next
    }
    tolower($0) ~ /^enabled:[[:space:]]*no/ { enabled = 0 }
    { stanza = stanza $0 "\n" }
    END { flush() }
  ' "${files[@]}"
}
deb_src_lines() {
  local files
  mapfile -t files < <(existing /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  [ ${#files[@]} -eq 0 ] || sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "${files[@]}"
}
has_source() {
  apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $source_version"
}
if ! has_source; then
  entries=$(deb_src_entries)
  lines=$(deb_src_lines)
  if [ -z "$entries$lines" ]; then
    echo "No deb entry in the apt sources to copy a deb-src entry from." >&2
    exit 1
  fi
  [ -z "$entries" ] || printf '%s\n' "$entries" | $sudo tee /etc/apt/sources.list.d/tidax-deb-src.sources >/dev/null
  [ -z "$lines" ] || printf '%s\n' "$lines" | $sudo tee /etc/apt/sources.list.d/tidax-deb-src.list >/dev/null
  $sudo apt-get update -qq
  if ! has_source; then
    echo "apt has no source of qt6-base $source_version." >&2
    exit 1
  fi
fi

# A failed build leaves its work folder for a look, but no half-filled prefix.
work="$cache_root/work-$qt_version-$hash"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$work/build" "$prefix"
trap '[ -f "$prefix/.built" ] || rm -rf "$prefix"' EXIT
(cd "$work/src" && apt-get source -qq --only-source "qt6-base=$source_version" >&2)
src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

# Qt's installed qt.toolchain.cmake loads the toolchain file it was built with for every program
# built against it, so that file is kept with the prefix rather than pointed to in a work tree
# that may move.
cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"

cmake_args=(
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake"
  # Debian keeps the host's CMake packages under the multiarch folder, not under /usr/lib/cmake.
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
)
if command -v ccache >/dev/null; then
  cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths inside the work folder, whose name changes with the options, are hashed as relative
  # ones. Qt's precompiled headers keep most of its C++ files out of ccache all the same, so
  # this mostly spares the bundled C libraries.
  export CCACHE_BASEDIR="$work"
fi

start=$(date +%s)
cd "$work/build"
nice -n 19 "$src/configure" -prefix "$prefix" "${options[@]}" -- "${cmake_args[@]}" >&2
nice -n 19 cmake --build . --parallel "$(nproc)" >&2
nice -n 19 cmake --install . >&2
cd /
rm -rf "$work"
touch "$prefix/.built"
echo "Built Qt $source_version for Windows in $((($(date +%s) - start) / 60)) minutes." >&2
echo "$prefix"
