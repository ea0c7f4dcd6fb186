#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine: the emulator that ctest puts in front of every test
# of the Windows build (CMAKE_CROSSCOMPILING_EMULATOR). It needs the private Wine that
# scripts/wine-env.sh sets up, and refuses to run in the user's own Wine prefix.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; scripts/build-windows.sh sets up a private one." >&2
  exit 2
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Wine keeps the QT_ variables of the Linux side (QT_QPA_PLATFORM above all) from Windows
# programs and hands them WINEQT_ ones instead, under the name without WINE.
for name in $(compgen -e); do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done
exec wine "$@"
