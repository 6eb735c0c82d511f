# Shared by the install checks: what a freedesktop system needs from ruvo.
# Usage: source install_lib.sh BUILD_DIR APP_ID
set -euo pipefail

build_dir=${1:?usage: $0 BUILD_DIR APP_ID}
app_id=${2:?usage: $0 BUILD_DIR APP_ID}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
icon_sizes=(16 24 32 48 64 128 256 512)
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}

# check_share_tree PREFIX: the desktop entry, the metainfo and the icons below
# PREFIX/share, each valid.
check_share_tree() {
  local share=$1/share size png desktop=$1/share/applications/$app_id.desktop
  local metainfo=$share/metainfo/$app_id.metainfo.xml

  [[ -f $desktop ]] || fail "no desktop entry at $desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  grep -qx 'Name=ruvo' "$desktop" || fail "the desktop entry is not named ruvo"
  grep -qx 'Exec=ruvo %F' "$desktop" || fail "the desktop entry does not run 'ruvo %F'"
  grep -qx 'Categories=TextEditor;Utility;' "$desktop" || fail "wrong categories"
  grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
  local mime
  mime=$(sed -n 's/^MimeType=//p' "$desktop")
  for type in text/plain text/markdown text/x-c text/x-python application/json; do
    [[ ";$mime" == *";$type;"* ]] || fail "MimeType lacks $type"
  done
  # Claiming folders would make ruvo the folder opener wherever no file
  # manager is the default; "Open With" any program still runs `ruvo %F`.
  [[ ";$mime" != *";inode/directory;"* ]] || fail "MimeType claims inode/directory"

  [[ -f $metainfo ]] || fail "no metainfo at $metainfo"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects $metainfo"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
    || fail "the metainfo does not launch $app_id.desktop"
  grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no licence"

  cmp -s "$share/doc/ruvo/copyright" "$source_dir/LICENSE" || fail "no licence at $share/doc/ruvo/copyright"
  [[ -f $share/man/man1/ruvo.1.gz ]] || fail "no manual page"
  # groff's warnings, as lintian reads the page.
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/ruvo.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "the manual page has warnings: $warnings"

  [[ -f $share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "no scalable icon"
  for size in "${icon_sizes[@]}"; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [[ -f $png ]] || fail "no ${size}px icon at $png"
    [[ $(png_size "$png") == "${size}x${size}" ]] || fail "$png is $(png_size "$png"), not ${size}x${size}"
  done
}

# check_starts BINARY [ARG...]: the program comes up with the arguments and
# keeps running (offscreen, with a private home and runtime folder, so no
# running ruvo is reached); what it has mapped by then is left in $work/maps.
check_starts() {
  local pid status=0
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config \
    XDG_STATE_HOME=$work/home/.local/state QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "$@" >"$work/start.log" 2>&1 &
  pid=$!
  sleep 3
  kill -0 "$pid" 2>/dev/null || { cat "$work/start.log" >&2; fail "$1 did not keep running"; }
  cp "/proc/$pid/maps" "$work/maps"
  kill -TERM "$pid"
  wait "$pid" || status=$?
  # 143: ended by the TERM sent above.
  [[ $status -eq 0 || $status -eq 143 ]] || { cat "$work/start.log" >&2; fail "$1 ended with status $status"; }
}
