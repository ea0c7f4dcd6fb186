#!/usr/bin/env bash
# Runs the Linux tidax-cli and the Windows tidax-cli.exe (under Wine) on the same fixture files
# and compares what they say: the list, the count of each type, a test-mode clean-up's summary
# and its test log. Both see the fixture tree as drive T: (the Linux one through drives.ini,
# Wine through a drive letter of its prefix) and read the same data file
# (tests/fixtures/windows-compare/Tidax.DAT), so every line must agree but the data folder's
# own path and the log's date and time. Nothing of the machine's own home, trash or settings is
# read or written: XDG folders and the Wine prefix are temporary.
#
#   scripts/compare-windows-cli.sh LINUX_TIDAX_CLI WINDOWS_TIDAX_CLI_EXE
#
# The data file holds four types: "Temporary files" (T:\Work and subfolders; *.tmp, ~*.*, *.;
# keep*.* protected; Recycle Bin), "Old logs" (T:\Logs only; *.log, report?.txt; older than
# 6 months; deleted), "Large backups" (T:\Work's subfolders and T:\Logs; *.bak greater than
# 1 KB; holding folder) and "Switched off" (T:\ *.*, not ticked).
#
# Exits 0 when both agree, 1 with the differences otherwise.
set -euo pipefail

linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
repo=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tidax-compare-XXXXXX")
# shellcheck source=scripts/wine-env.sh
. "$repo/scripts/wine-env.sh"
cleanup() {
  wine_env_stop
  rm -rf "$work"
}
trap cleanup EXIT
# A private Wine, home and XDG folders for both programs.
wine_env_start "$work/private"

# The fixture: names each type takes, names it must leave, sizes on both sides of the size
# bound and times on both sides of the age bound.
tree="$work/tree"
make_file() { # PATH BYTES [TOUCH_DATE]
  mkdir -p "$(dirname "$tree/$1")"
  head -c "$2" /dev/zero >"$tree/$1"
  [ -z "${3:-}" ] || touch -d "$3" "$tree/$1"
}
old="2001-02-03 04:05:06"
make_file Work/a.tmp 10
make_file Work/B.TMP 20
make_file "Work/two words.tmp" 30
make_file Work/Ünïcode.tmp 40
make_file Work/~lock.doc 50
make_file Work/noext 60
make_file Work/keep1.tmp 70
make_file Work/notes.txt 80
make_file Work/y.bak 2000
make_file Work/sub/deep.tmp 90
make_file Work/sub/x.bak 3000
make_file Work/sub/small.bak 10
make_file Logs/app.log 100 "$old"
make_file Logs/new.log 110
make_file Logs/report1.txt 120 "$old"
make_file Logs/report12.txt 130 "$old"
make_file Logs/big.bak 4000
make_file Logs/nested/old.log 140 "$old"
make_file Logs/nested/huge.bak 5000

# The same Recycle Bin settings on both, so the test logs' statistics compare: one setting of
# 10 percent, and drive T: named, as Windows names the drives it keeps a Recycle Bin on.
drive_percents=$(printf '0a,00,%.0s' $(seq 26))
cat >"$work/bitbucket.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\BitBucket]
"PurgeInfo"=hex:48,00,00,00,01,00,00,00,${drive_percents}00,00,0a,00,00,00,00,00,00,00,00,00
"T"=dword:00000001
REG

# Linux: the data folder and drive T:.
mkdir -p "$work/linux-data" "$XDG_CONFIG_HOME/Tidax 2013"
cp "$repo/tests/fixtures/windows-compare/Tidax.DAT" "$work/linux-data/"
printf '[Drives]\nT=%s\n' "$tree" >"$XDG_CONFIG_HOME/Tidax 2013/drives.ini"
cp "$work/bitbucket.reg" "$XDG_CONFIG_HOME/Tidax 2013/registry.reg"
linux() {
  "$linux_cli" --data-dir "$work/linux-data" "$@"
}

# Windows: T: is the same tree; Z: is the whole host, as Wine sets it up.
mkdir -p "$work/windows-data"
cp "$repo/tests/fixtures/windows-compare/Tidax.DAT" "$work/windows-data/"
ln -s "$tree" "$WINEPREFIX/dosdevices/t:"
wine regedit /S "$(winepath -w "$work/bitbucket.reg")" >/dev/null 2>&1
# Wine reads its drive letters when its server starts.
wineserver -k
wineserver -w
wineserver -p
windows_data=$(winepath -w "$work/windows-data")
windows() {
  wine "$windows_cli" --data-dir "$windows_data" "$@" 2>&1 | tr -d '\r'
}

# The same words from both, but the data folder's path and when the log was written (each
# system words a date in its own locale).
normal() {
  sed -e "s#$work/linux-data#DATA#g" \
    -e "s#$(printf '%s' "$windows_data" | sed 's/\\/\\\\/g')#DATA#g" \
    -e 's#DATA[\\/]#DATA/#g' \
    -e 's/^\(Tidax 2013 TEST Log - \).*/\1WHEN/' -e 's/\(finished testing at \).*/\1WHEN/' \
    -e '/^wine: /d'
}

status=0
compare() { # NAME, then the command's arguments
  local name=$1
  shift
  linux "$@" >"$work/$name.linux" 2>&1 || echo "exit $?" >>"$work/$name.linux"
  windows "$@" >"$work/$name.windows" 2>&1 || echo "exit $?" >>"$work/$name.windows"
  if diff <(normal <"$work/$name.linux") <(normal <"$work/$name.windows") >"$work/$name.diff"; then
    echo "same: $name"
  else
    echo "DIFFERENT: $name (< Linux, > Windows)"
    cat "$work/$name.diff"
    status=1
  fi
}

compare list list
for type in 1 2 3 4; do
  compare "count-$type" count "$type"
done
compare clean --quiet clean
# Each writes its log in its own character set: Windows in its ANSI code page.
tr -d '\r' <"$work/linux-data/Tidax.TEST.TXT" >"$work/test-log.linux"
iconv -f CP1252 -t UTF-8 "$work/windows-data/Tidax.TEST.TXT" | tr -d '\r' >"$work/test-log.windows"
if diff <(normal <"$work/test-log.linux") <(normal <"$work/test-log.windows"); then
  echo "same: test log ($(wc -l <"$work/test-log.linux") lines)"
else
  echo "DIFFERENT: test log (< Linux, > Windows)"
  status=1
fi
exit $status
