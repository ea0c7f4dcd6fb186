#!/usr/bin/env bash
# Builds Tidax 2013 for 64-bit Windows on Debian 12 and checks it: installs what is missing,
# cross-builds Qt once (scripts/build-qt-windows.sh), configures and builds build-windows/, runs
# every test under Wine, compares tidax-cli.exe with the Linux build's tidax-cli on the same
# files, builds the installer and checks its silent install and uninstall.
# Prints how long each stage took. The programs are build-windows/tidax.exe and tidax-cli.exe,
# the installer build-windows/Tidax2013-<version>-setup.exe.
#
# Wine runs in a temporary folder of its own, with its own home and XDG folders, so neither the
# tests nor the installer touch the real home, trash or settings. TIDAX_WINDOWS_JOBS (2 by
# default) sets how many compilers and tests run at once.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build="build-windows"
jobs=${TIDAX_WINDOWS_JOBS:-2}

stage_start=$(date +%s)
timings=()
stage_done() {
  local now
  now=$(date +%s)
  timings+=("$(printf '%-22s %4d s' "$1" $((now - stage_start)))")
  echo "== $1: $((now - stage_start)) s" >&2
  stage_start=$now
}
wine_root=""
finish() {
  local status=$?
  [ "$status" -eq 0 ] || [ -n "${all_stages_done:-}" ] || stage_done "(failed stage)"
  if [ -n "$wine_root" ]; then
    wine_env_stop
    rm -rf "$wine_root"
  fi
  [ ${#timings[@]} -eq 0 ] || printf '%s\n' "Stage times:" "${timings[@]}" >&2
  exit "$status"
}
trap finish EXIT

bash scripts/install-windows-deps.sh
stage_done "packages"

qt_prefix=$(bash scripts/build-qt-windows.sh)
stage_done "Qt for Windows"

# Configured every time, which costs a few seconds: a new Qt prefix or toolchain is then taken
# up without a stale cache.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt_prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/wine-run.sh" >/dev/null
stage_done "configure"

# Paths inside the clone are hashed as relative ones, so a clone in another folder (CI's) finds
# the compiler's results of this one in ccache.
CCACHE_BASEDIR="$repo" nice -n 10 cmake --build "$build" --parallel "$jobs"
stage_done "build"

. scripts/wine-env.sh
wine_root=$(mktemp -d)
wine_env_start "$wine_root"
stage_done "Wine prefix"

# The offscreen platform, so the window tests need no display. The Qt is static: a test
# program has only the platforms it was linked with (Qt links the Windows one by itself).
# A failing test does not keep the programs and the installer from being made and checked;
# the script still ends with a failure.
# A case that fails is run once more: on a loaded machine Wine has failed a handful of cases
# once (date, handle-table and timing ones) that pass on the next run; one that fails twice
# fails the build.
tests_failed=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" \
  --repeat until-pass:2 || tests_failed=1
stage_done "tests under Wine"

# The same fixture files and list through both builds must give the same counts and log lines;
# that takes the Linux tidax-cli, which scripts/test.sh and scripts/build.sh build.
if [ -x build/tidax-cli ]; then
  bash scripts/compare-windows-cli.sh build/tidax-cli "$build/tidax-cli.exe"
  stage_done "same as on Linux"
else
  echo "No build/tidax-cli, so no comparison with the Linux build (bash scripts/build.sh)" >&2
fi

nice -n 10 cmake --build "$build" --target installer
stage_done "installer"

# A Wine of its own for the installer: what the tests leave behind in theirs (a test stopped by
# its time limit keeps its temporary folder) is not the uninstaller's to remove.
wine_env_stop
rm -rf "$wine_root"
wine_root=$(mktemp -d)
wine_env_start "$wine_root"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
bash scripts/wine-check-installer.sh "$build/Tidax2013-$version-setup.exe"
stage_done "installer check"

all_stages_done=1
if [ "$tests_failed" -ne 0 ]; then
  echo "Some tests failed under Wine (see above); the programs and the installer were built." >&2
  exit 1
fi
