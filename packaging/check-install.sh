#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the installed files, and runs the installed
# programs from a read-only copy with their own home, checking that they write nothing there.
# Usage: check-install.sh BUILD_DIR CMAKE APP_ID VERSION
set -euo pipefail
build=$1 cmake=$2 app_id=$3 version=$4

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/tidax
  bin/tidax-cli
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/tidax.1.gz
  share/man/man1/tidax-cli.1.gz
  lib/systemd/user/tidax-clean.service
  lib/systemd/user/tidax-clean.timer
  share/doc/tidax/copyright
  share/doc/tidax/changelog.gz
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
for program in tidax tidax-cli; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort \
  | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

# The pieces name each other: the entry starts the installed program and shows the installed
# icon; the metainfo launches the entry and announces this version as its newest release.
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$app_id" ] || fail "Icon=$icon does not name the installed icon $app_id"
python3 - "$metainfo" "$app_id" "$version" "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" <<'PY' || fail "metainfo or icon"
import sys
import xml.etree.ElementTree as ET
metainfo, app_id, version, icon = sys.argv[1:]
root = ET.parse(metainfo).getroot()
errors = []
if root.findtext("id") != app_id:
    errors.append("metainfo id %r" % root.findtext("id"))
if root.findtext("launchable") != app_id + ".desktop":
    errors.append("launchable %r" % root.findtext("launchable"))
releases = root.findall("releases/release")
if not releases or releases[0].get("version") != version:
    errors.append("newest release is not %s" % version)
if not root.findall("screenshots/screenshot/image"):
    errors.append("no screenshot")
if not ET.parse(icon).getroot().tag.endswith("svg"):
    errors.append("icon is not an SVG document")
for error in errors:
    print(error, file=sys.stderr)
sys.exit(1 if errors else 0)
PY

# The timer starts the service, which runs the installed terminal program for real on the
# user's own list only.
service=$prefix/lib/systemd/user/tidax-clean.service
exec_start=$(sed -n 's/^ExecStart=//p' "$service")
case "$exec_start" in
  */bin/tidax-cli\ clean\ --real\ *--no-defaults*) ;;
  *) fail "tidax-clean.service runs '$exec_start'" ;;
esac
grep -qx 'WantedBy=timers.target' "$prefix/lib/systemd/user/tidax-clean.timer" \
  || fail "tidax-clean.timer is not installable"
if command -v groff >/dev/null; then
  for page in tidax tidax-cli; do
    warnings=$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "man page $page.1: $warnings"
  done
fi

# Run the installed programs as a user would: read-only program folder, a home of their own,
# and no display for the desktop program's command-line options.
home=$work/home
mkdir -p "$home"
chmod -R a-w "$prefix"
before=$(cd "$prefix" && find . | sort)
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" TMPDIR="$work" \
    LANG=C.UTF-8 "$@"
}
expect_status() {
  local want=$1
  shift
  local status=0
  run "$@" >"$work/out" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || { fail "$* exited $status, expected $want"; cat "$work/out" >&2; }
}
expect_status 0 "$prefix/bin/tidax" --version
grep -qF "$version" "$work/out" || fail "tidax --version does not show $version"
expect_status 0 "$prefix/bin/tidax" --help
grep -q -- "--version" "$work/out" || fail "tidax --help does not list --version"
expect_status 2 "$prefix/bin/tidax" --no-such-option
expect_status 2 "$prefix/bin/tidax" some-file
expect_status 0 "$prefix/bin/tidax-cli" --version
grep -qF "$version" "$work/out" || fail "tidax-cli --version does not show $version"
expect_status 0 "$prefix/bin/tidax-cli" --help
expect_status 0 "$prefix/bin/tidax-cli" list
# What the timer runs, on an account that has never made a list: refused, nothing cleaned.
expect_status 2 "$prefix/bin/tidax-cli" clean --real --yes --no-defaults
after=$(cd "$prefix" && find . | sort)
[ "$before" = "$after" ] || fail "the programs wrote into their installation: $(diff <(echo "$before") <(echo "$after") | grep '^>' || true)"

if [ "$failures" -gt 0 ]; then
  echo "$failures install check(s) failed" >&2
  exit 1
fi
echo "install check passed: ${#expected[@]} files in $prefix"
