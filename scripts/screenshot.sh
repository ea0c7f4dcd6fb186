#!/usr/bin/env bash
# Takes a screenshot of a program's window on a private X server, as a user would see it.
#   screenshot.sh OUT.png [--wait S] [--keys "KEY ..."] [--size WxH] [--scale N] [--dark]
#                 [--window] -- PROGRAM [ARGS...]
# The program runs with its own temporary XDG folders unless XDG_DATA_HOME/XDG_CONFIG_HOME are set,
# so the real data folder and settings are never touched. --keys sends xdotool key names to the
# focused window first (for example "Insert" to open a dialog). --scale runs Qt at N times its
# size (QT_SCALE_FACTOR), --dark with the dark palette of qt6ct, --window saves only the window
# opened last instead of the whole screen. Needs: xvfb xdotool imagemagick (and qt6ct for --dark).
set -u
out=${1:?usage: screenshot.sh OUT.png [options] -- PROGRAM [ARGS...]}; shift
wait=3; keys=""; size=1280x900; scale=""; dark=0; window=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --wait) wait=$2; shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --dark) dark=1; shift ;;
    --window) window=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "no program given" >&2; exit 2; }
for t in Xvfb xdotool import; do
  command -v $t >/dev/null || { echo "missing $t: apt-get install xvfb xdotool imagemagick" >&2; exit 2; }
done
tmp=$(mktemp -d)
cleanup() { [ -n "${app:-}" ] && kill "$app" 2>/dev/null; [ -n "${xs:-}" ] && kill "$xs" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
disp=:$((200 + $$ % 50))
Xvfb "$disp" -screen 0 "${size}x24" >/dev/null 2>&1 & xs=$!
sleep 1
export DISPLAY=$disp
export XDG_DATA_HOME=${XDG_DATA_HOME:-$tmp/data} XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$tmp/config}
unset QT_QPA_PLATFORM
[ -n "$scale" ] && export QT_SCALE_FACTOR=$scale
if [ "$dark" = 1 ]; then
  scheme=/usr/share/qt6ct/colors/darker.conf
  [ -f "$scheme" ] || { echo "missing qt6ct: apt-get install qt6ct" >&2; exit 2; }
  # qt6ct reads its settings from the XDG config folder: a private copy of it keeps the given
  # one (and its drives.ini) as it was.
  mkdir -p "$tmp/dark-config"
  [ -d "$XDG_CONFIG_HOME" ] && cp -r "$XDG_CONFIG_HOME/." "$tmp/dark-config/"
  export XDG_CONFIG_HOME=$tmp/dark-config QT_QPA_PLATFORMTHEME=qt6ct
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n' "$scheme" \
    >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
fi
"$@" >"$tmp/out.log" 2>&1 & app=$!
sleep "$wait"
kill -0 "$app" 2>/dev/null || { echo "the program exited early:" >&2; tail -n 5 "$tmp/out.log" >&2; exit 1; }
if [ -n "$keys" ]; then
  win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -n 1)
  [ -n "$win" ] && xdotool windowfocus --sync "$win"
  for k in $keys; do xdotool key --clearmodifiers "$k"; sleep 0.5; done
  sleep 1
fi
if [ "$window" = 1 ]; then
  win=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -n 1)
  [ -n "$win" ] || { echo "no window to take" >&2; exit 1; }
  import -window "$win" "$out" && echo "saved $out"
else
  # The empty screen around the windows is cut away.
  import -window root "$tmp/full.png" && convert "$tmp/full.png" -trim +repage "$out" && echo "saved $out"
fi
