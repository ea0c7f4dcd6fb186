#!/usr/bin/env bash
# Cross-builds a static Qt (qtbase: Core, Gui, Widgets, Test; qtsvg: Svg) for 64-bit Windows with
# mingw-w64, once, into a cache folder outside the work tree, and prints its prefix. A later run
# with the same Qt version, options and toolchain file only prints the prefix.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH="$(scripts/build-qt-windows.sh)"
#
# The sources are Debian's own, fetched with `apt-get source`, so nothing comes from anywhere but
# the machine's apt sources (where those have no deb-src entry, one is added next to them, copied
# from their deb entries):
#  - qt6-base, the very version of the host's Qt: the host's moc, rcc and uic then serve the
#    Windows build as they are.
#  - qtsvg-opensource-src, Qt 5.15's Svg, built by cmake/qtsvg/ after its port to the Qt 6 API
#    (cmake/qtsvg/qt6-port.patch): Debian's mirror does not serve the files of the qt6-svg
#    source. It gives the renderer and the icon engine, which is all the program uses.
#
# Each module leaves a marker in the prefix (.built for qtbase, .built-qtsvg naming its source
# version and a digest of cmake/qtsvg/), so a prefix that lacks Svg, or holds an older one, is
# topped up with it (in a minute) instead of being built again from qtbase on.
#
# Two traps of Debian's Qt 6.4.2 source:
#  - Its tarball lacks the Wintab header (wintab.h), so tablet events are switched off.
#  - Direct2D must stay on: without it, 6.4.2 still refers to the DirectWrite font database
#    and the link fails on its undefined symbols.
#
# qtbase took 28 minutes here on 2 cores (58 minutes while another build shared them), and the
# prefix holds about 110 MB. The builds run at nice 10 so that other work goes on;
# QT_WINDOWS_JOBS (2 by default) sets how many compilers run at once. A static Widgets program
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
  dpkg-dev cmake ninja-build qt6-base-dev patch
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
jobs=${QT_WINDOWS_JOBS:-2}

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

# Asked of apt, so it needs the deb-src entries below; until they exist it is empty, and a
# prefix is never taken as complete without it.
svg_source_version() {
  apt-cache showsrc qtsvg-opensource-src 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}
svg_version=$(svg_source_version)
svg_port_digest=$(cat "$repo"/cmake/qtsvg/* | sha256sum | cut -c1-12)
base_built() { [ -f "$prefix/.built" ]; }
svg_built() {
  [ -n "$svg_version" ] &&
    [ "$(cat "$prefix/.built-qtsvg" 2>/dev/null)" = "$svg_version $svg_port_digest" ]
}
if base_built && svg_built; then
  echo "$prefix"
  exit 0
fi
# Two runs at once (a developer and CI on one machine) build one after the other; the second
# then finds the first one's prefix.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if base_built && svg_built; then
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
  apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $source_version" &&
    [ -n "$(svg_source_version)" ]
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
    echo "apt has no source of qt6-base $source_version or of qtsvg-opensource-src." >&2
    exit 1
  fi
fi

# Fetches Debian's source of a package into the work folder and prints the folder it unpacks to.
# A source whose files the mirror does not serve ends the script with a message that says so.
fetch_source() {
  local package=$1 version=$2 into=$3
  mkdir -p "$into"
  if ! (cd "$into" && apt-get source -qq --only-source "$package=$version" >&2); then
    echo "apt-get source $package=$version failed: the mirror does not serve its files." >&2
    exit 1
  fi
  find "$into" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1
}

if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  launchers=()
fi
host_cmake_dir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"

start=$(date +%s)
if ! base_built; then
  # A failed build leaves its work folder for a look, but no half-filled prefix.
  work="$cache_root/work-$qt_version-$hash"
  rm -rf "$work" "$prefix"
  mkdir -p "$work/build" "$prefix"
  trap 'base_built || rm -rf "$prefix"' EXIT
  src=$(fetch_source qt6-base "$source_version" "$work/src")

  # Qt's installed qt.toolchain.cmake loads the toolchain file it was built with for every
  # program built against it, so that file is kept with the prefix rather than pointed to in a
  # work tree that may move.
  cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"

  cmake_args=(
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake"
    # Debian keeps the host's CMake packages under the multiarch folder, not /usr/lib/cmake.
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
    "${launchers[@]}"
  )
  # Paths inside the work folder, whose name changes with the options, are hashed as relative
  # ones. Qt's precompiled headers keep most of its C++ files out of ccache all the same, so
  # this mostly spares the bundled C libraries.
  export CCACHE_BASEDIR="$work"
  cd "$work/build"
  nice -n 10 "$src/configure" -prefix "$prefix" "${options[@]}" -- "${cmake_args[@]}" >&2
  nice -n 10 cmake --build . --parallel "$jobs" >&2
  nice -n 10 cmake --install . >&2
  cd /
  rm -rf "$work"
  touch "$prefix/.built"
  trap - EXIT
fi

if ! svg_built; then
  # Builds on the installed qtbase through its own toolchain file, which brings the static
  # build, the target and the host tools with it. A failed build leaves the marker out, so the
  # next run installs the module again over whatever it left.
  svg_version=$(svg_source_version)
  work="$cache_root/work-qtsvg-$qt_version-$hash"
  rm -rf "$work" "$prefix/.built-qtsvg"
  mkdir -p "$work/build"
  src=$(fetch_source qtsvg-opensource-src "$svg_version" "$work/src")
  patch -d "$src" -p1 --quiet <"$repo/cmake/qtsvg/qt6-port.patch"
  export CCACHE_BASEDIR="$work"
  cd "$work/build"
  nice -n 10 cmake -S "$repo/cmake/qtsvg" -B . -G Ninja \
    -DQTSVG_SOURCE="$src" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "${launchers[@]}" >&2
  nice -n 10 cmake --build . --parallel "$jobs" >&2
  nice -n 10 cmake --install . >&2
  cd /
  rm -rf "$work"
  echo "$svg_version $svg_port_digest" >"$prefix/.built-qtsvg"
fi

echo "Built Qt for Windows in $((($(date +%s) - start) / 60)) minutes." >&2
echo "$prefix"
