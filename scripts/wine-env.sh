# shellcheck shell=bash
# Sourced, not run: a private Wine for the Windows build's tests, installer check and
# screenshot, so that nothing reaches the real home, trash or settings.
#
#   . scripts/wine-env.sh
#   wine_env_start "$(mktemp -d)"   # prefix, home and XDG folders inside that folder
#   ...wine program.exe...
#   wine_env_stop
#
# Wine links the Windows profile's Desktop and Documents to the Linux home and sends the Recycle
# Bin to the Linux trash, so HOME and the XDG folders move into the private folder as well.

wine_env_start() {
  local root=$1
  export WINEPREFIX=$root/prefix HOME=$root/home
  export XDG_DATA_HOME=$root/home/.local/share XDG_CONFIG_HOME=$root/home/.config
  export XDG_CACHE_HOME=$root/home/.cache XDG_RUNTIME_DIR=$root/runtime
  export WINEDEBUG=-all WINEARCH=win64
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # One server for all that follows: each program then starts in a fraction of a second. It
  # must come first, as a second server refuses to start while wineboot's is running.
  mkdir -p "$WINEPREFIX"
  wineserver -p
  # No Mono and no Gecko: none of our programs needs them, and Wine would offer to download
  # them in a dialog that nobody answers.
  WINEDLLOVERRIDES="mscoree=d;mshtml=d" wineboot --init >/dev/null 2>&1
  # Debian's Wine does not find the fonts of fonts-wine by itself; without Tahoma, the font a
  # Windows dialog asks for, Qt falls back to whatever family comes first.
  # Liberation's fonts go beside them: programs that read the Fonts folder themselves (Qt's
  # offscreen platform in the window tests) find Arial's metric twin there.
  local font
  for font in /usr/share/wine/fonts/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf; do
    [ -e "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  # Arial and its kin are Windows' own fonts; Liberation's have the same metrics, and Wine shows
  # them under the Windows names, so a window asking for Arial lays out as on Windows.
  local reg=$root/fonts.reg
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Arial"="Liberation Sans"' '"Times New Roman"="Liberation Serif"' \
    '"Courier New"="Liberation Mono"' >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
  return 0
}

wine_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  return 0
}
