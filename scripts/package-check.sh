#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no error or warning, pedantic tags
# included), desktop-file-validate and appstreamcli, installs it on this machine with apt-get,
# runs the installed programs with a home of their own, and removes the package again.
# Usage: bash scripts/package-check.sh [BUILD_DIR]   (default build-deb; a Release build)
# Needs root or sudo. Refuses to run when the package tidax is already installed, so that it
# never removes an installation it did not make.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ "$(dpkg-query -W -f='${db:Status-Status}' tidax 2>/dev/null || true)" = installed ]; then
  echo "package-check: the package tidax is already installed; remove it first" >&2
  exit 1
fi

bash scripts/install-deps.sh
# The package checkers, and what cpack needs to find the package's library dependencies.
tools=(lintian desktop-file-utils appstream file dpkg-dev binutils)
missing=()
for package in "${tools[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)" = installed ] \
    || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The programs are configured for /usr, where the package puts them: the systemd service names
# the installed tidax-cli by its full path.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTIDAX_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
rm -f "$build"/tidax_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tidax_*.deb)

# apt reads local packages as its own unprivileged user, so the package goes where that user
# may read it.
work=$(mktemp -d)
home=$work/home
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq tidax >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"

echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends Recommends

echo "== lintian"
# Info tags are shown too; only errors and warnings fail the check.
lintian --pedantic --display-info --fail-on error,warning "$deb"

echo "== desktop entry and metainfo as packaged"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "== installing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null
installed=1
files=$(dpkg-query -L tidax | while read -r path; do [ -f "$path" ] && echo "$path"; done)
echo "$files"

echo "== running the installed programs"
mkdir -p "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" TMPDIR="$work" LANG=C.UTF-8 "$@"
}
run /usr/bin/tidax --version
run /usr/bin/tidax-cli --version
run /usr/bin/tidax-cli list

echo "== removing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq tidax >/dev/null
installed=0
status=$(dpkg-query -W -f='${db:Status-Status}' tidax 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  echo "package-check: tidax is still known to dpkg after removal ($status)" >&2
  exit 1
fi
left=$(for path in $files; do [ -e "$path" ] && echo "$path"; done || true)
if [ -n "$left" ]; then
  echo "package-check: files left after removal: $left" >&2
  exit 1
fi
echo "package-check passed: built, installed, ran and removed $(basename "$deb")"
