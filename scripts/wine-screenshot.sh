#!/usr/bin/env bash
# Takes a screenshot of the Windows build's main window as Windows draws it: tidax.exe under
# Wine with Qt's Windows platform, on a private X server (scripts/screenshot.sh) and in a
# private Wine (scripts/wine-env.sh), so that no real settings or data are touched.
#   wine-screenshot.sh [OUT.png [PROGRAM.exe]]
# By default build-windows/tidax.exe into docs/screenshots/main-window-windows.png; run
# scripts/build-windows.sh first.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$repo/docs/screenshots/main-window-windows.png}
program=${2:-$repo/build-windows/tidax.exe}
[ -f "$program" ] || { echo "no $program: run scripts/build-windows.sh first" >&2; exit 2; }

. "$repo/scripts/wine-env.sh"
root=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$root"' EXIT
wine_env_start "$root"
# Wine's first window in a new prefix takes some 10 to 15 seconds to come up.
bash "$repo/scripts/screenshot.sh" "$out" --wait 20 -- wine "$program"
