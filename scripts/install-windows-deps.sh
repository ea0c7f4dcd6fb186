#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and packaging Tidax 2013 for Windows
# need: the mingw-w64 compilers, the host's Qt tools, Wine to run the tests and the installer,
# NSIS to make the installer, librsvg and ImageMagick for the program icon, Xvfb and xdotool for
# a screenshot. Asks apt only when something is missing, so a repeated run costs a fraction of a
# second.
set -euo pipefail

packages=(
  # The -posix compilers: their C++ runtime has std::thread and std::mutex.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  cmake ninja-build ccache dpkg-dev patch
  # moc, rcc and uic of the host serve the cross-build.
  qt6-base-dev
  # GoogleTest as source, built with the tests for Windows.
  googletest
  # 64-bit Wine alone: the programs and the installer are all 64-bit. Wine's own fonts stand in
  # for Tahoma and the other fonts a Windows dialog asks for.
  wine wine64 fonts-wine fonts-liberation2 nsis
  librsvg2-bin imagemagick
  xvfb xauth xdotool
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
