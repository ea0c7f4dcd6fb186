#!/usr/bin/env bash
# Checks the Windows installer in the private Wine of scripts/wine-env.sh: a silent install into
# a chosen folder puts both programs there, a start-menu entry and an entry in Add/Remove
# Programs; the silent uninstall then leaves none of them.
#   wine-check-installer.sh SETUP.exe
set -euo pipefail
setup=${1:?usage: wine-check-installer.sh SETUP.exe}
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set" >&2; exit 2; }

product="Tidax 2013"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
# A folder name with blanks, as /D= takes it: unquoted and last.
windows_dir="C:\\Tidax Check\\$product"
dir="$WINEPREFIX/drive_c/Tidax Check/$product"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
failures=0
check() {
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
key_value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
key_exists() { wine reg query "$key" >/dev/null 2>&1; }
absent() { [ ! -e "$1" ]; }
equals() { [ "$1" = "$2" ] || { echo "  got '$1', want '$2'" >&2; false; }; }

# Through cmd, as Explorer would start it: wine would put quotes round an argument with blanks,
# and the installer takes /D= only unquoted.
wine cmd /c "$(winepath -w "$setup") /S /D=$windows_dir"
check "tidax.exe installed" test -f "$dir/tidax.exe"
check "tidax-cli.exe installed" test -f "$dir/tidax-cli.exe"
check "uninstaller installed" test -f "$dir/Uninstall.exe"
check "start-menu entry" test -f "$shortcut"
check "uninstall key names the product" equals "$(key_value DisplayName)" "$product"
check "uninstall key names the uninstaller" equals "$(key_value UninstallString)" "\"$windows_dir\\Uninstall.exe\""
check "tidax-cli.exe runs" equals "$(wine "$dir/tidax-cli.exe" --version 2>/dev/null | tr -d '\r' | cut -d' ' -f1)" tidax-cli

# The uninstaller copies itself to the temporary folder and returns at once, so its work is
# waited for, with a bound.
wine "$dir/Uninstall.exe" /S
for _ in $(seq 120); do
  absent "$dir" && ! key_exists && break
  sleep 0.5
done
check "install folder removed" absent "$dir"
check "start-menu entry removed" absent "$shortcut"
check "uninstall key removed" bash -c "! wine reg query '$key' >/dev/null 2>&1"
rmdir "$WINEPREFIX/drive_c/Tidax Check" 2>/dev/null || true
leftovers=$(find "$WINEPREFIX/drive_c" -iname '*tidax*' 2>/dev/null)
check "no file or folder of the program left on C:" equals "$leftovers" ""

[ "$failures" -eq 0 ] || { echo "$failures installer checks failed" >&2; exit 1; }
echo "installer checks passed"
