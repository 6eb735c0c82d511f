# Shared by the end-to-end scenarios: each runs the real ruvo binary on a
# private X server with a private HOME, drives it with xdotool and bounds
# every wait, so a broken build fails instead of hanging.
#
# Usage from a scenario script:  source e2e_lib.sh "$@"   (argument: ruvo's path)
# A scenario that needs more than the usual bound of 55 s sets
# RUVO_E2E_SECONDS first (and a ctest TIMEOUT above it).

set -euo pipefail
# xdotool decodes the text it types with the locale's multibyte rules.
export LC_ALL=C.UTF-8

ruvo_bin=${1:?usage: $0 PATH_TO_RUVO}
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# This needs a real X server: xdotool sends X input events, which the offscreen
# platform ctest uses elsewhere has no way to receive. So the scenario re-runs
# itself under xvfb-run, with one overall bound as a backstop.
if [[ -z ${RUVO_E2E_NOT_STARTED:-} ]]; then
  for tool in xvfb-run xdotool setxkbmap xkbcomp; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
  # The scenario removes this file when it starts; if it is still there after
  # a failure, the X server never came up (another xvfb-run -a can take the
  # same display number at the same moment) and one more try is worth it.
  not_started=$(mktemp "${TMPDIR:-/tmp}/ruvo-e2e-start.XXXXXX")
  trap 'rm -f "$not_started"' EXIT
  bound=${RUVO_E2E_SECONDS:-55}
  for attempt in 1 2 3; do
    status=0
    # -noreset: the server would otherwise drop the keyboard map set up by
    # bind_characters as soon as its last client disconnects.
    RUVO_E2E_NOT_STARTED=$not_started timeout -k 5 $((bound - SECONDS)) \
      xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$@" || status=$?
    if [[ $status -eq 0 || ! -e $not_started ]] || ((SECONDS >= bound - 15)); then
      break
    fi
    echo "the X server did not start (attempt $attempt)" >&2
    sleep 1
  done
  exit "$status"
fi
rm -f "$RUVO_E2E_NOT_STARTED"

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-e2e.XXXXXX")
ruvo_pid=""
ruvo_log=$work/ruvo.log

stop_ruvo() {
  [[ -n $ruvo_pid ]] || return 0
  kill -TERM "$ruvo_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$ruvo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$ruvo_pid" 2>/dev/null || true
  wait "$ruvo_pid" 2>/dev/null || true
  ruvo_pid=""
}

cleanup() {
  stop_ruvo
  rm -rf "$work"
}
trap cleanup EXIT
# Turn signals into a normal exit so the EXIT trap still cleans up.
trap 'exit 1' TERM INT HUP

# A fresh HOME and runtime folder: nothing touches the real configuration, and
# the single-instance socket cannot reach a ruvo the user is running.
export HOME=$work/home
export XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# A desktop theme could swap Qt's own file dialog for a native one.
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export FONTCONFIG_FILE=$e2e_dir/../data/fonts.conf
# Leaks are reported when a ruvo ends normally (see quit_ruvo); the ones the
# libraries keep for the life of the process are listed in lsan.supp.
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$e2e_dir/../lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1

list_windows() {
  local id
  [[ -n $ruvo_pid ]] || return 0
  for id in $(xdotool search --all --pid "$ruvo_pid" --onlyvisible --name '' 2>/dev/null); do
    echo "  window $id: $(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

fail() {
  echo "FAIL: $*" >&2
  if [[ -n $ruvo_pid ]] && kill -0 "$ruvo_pid" 2>/dev/null; then
    echo "visible ruvo windows:" >&2
    list_windows >&2
  else
    echo "ruvo is not running" >&2
  fi
  echo "--- ruvo output ---" >&2
  cat "$ruvo_log" >&2 2>/dev/null || true
  exit 1
}

# start_ruvo [ARG...]: runs ruvo in the background from the work folder.
start_ruvo() {
  [[ -x $ruvo_bin ]] || fail "$ruvo_bin is not built"
  (cd "$work" && exec "$ruvo_bin" "$@") >>"$ruvo_log" 2>&1 &
  ruvo_pid=$!
}

# Qt on X shows a window titled T as "T — ruvo"; this gives back T.
window_title() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  echo "${name% — ruvo}"
}

# wait_window REGEX SECONDS: prints the id of ruvo's visible window whose X
# title matches the (ASCII) extended regex; gives up early if ruvo exits.
wait_window() {
  local deadline=$((SECONDS + $2)) found
  while ((SECONDS < deadline)); do
    found=$(xdotool search --all --pid "$ruvo_pid" --onlyvisible --name "$1" 2>/dev/null) || true
    if [[ -n $found ]]; then
      head -n 1 <<<"$found"
      return 0
    fi
    kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo exited while waiting for a window matching /$1/"
    sleep 0.2
  done
  fail "no window matching /$1/ within $2 s"
}

# wait_window_gone WINDOW SECONDS: waits until the window is no longer shown.
wait_window_gone() {
  local deadline=$((SECONDS + $2)) shown
  while ((SECONDS < deadline)); do
    shown=$(xdotool search --all --pid "$ruvo_pid" --onlyvisible --name '' 2>/dev/null) || true
    grep -qx "$1" <<<"$shown" || return 0
    sleep 0.2
  done
  fail "window $1 \"$(window_title "$1")\" is still shown after $2 s"
}

# wait_title WINDOW TITLE SECONDS
wait_title() {
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    [[ $(window_title "$1") == "$2" ]] && return 0
    sleep 0.2
  done
  fail "window $1 is titled \"$(window_title "$1")\", expected \"$2\""
}

# count_windows [REGEX]: ruvo's visible windows (matching REGEX).
count_windows() {
  xdotool search --all --pid "$ruvo_pid" --onlyvisible --name "${1:-}" 2>/dev/null | wc -l
}

# focus_window WINDOW: gives it the X input focus. xvfb-run starts no window
# manager, so windowactivate (which asks the manager) cannot work here and
# the focus is set directly; retried because a fresh window may not be
# viewable yet.
focus_window() {
  local attempt
  for attempt in $(seq 10); do
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
    [[ $(xdotool getwindowfocus -f 2>/dev/null) == "$1" ]] && return 0
    sleep 0.3
  done
  fail "could not focus window $1"
}

# bind_characters TEXT: adds every non-ASCII character of TEXT to the keyboard
# map, on the spare keys F13 to F24, before ruvo starts. For a character
# missing from the map xdotool binds a key just for the moment of the key
# press, and a busy ruvo that reads the map a moment too late drops the
# character; with the characters on keys of their own nothing is rebound.
bind_characters() {
  local text=$1 char i line symbols="" key=13
  local -A seen=()
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    [[ $char == [[:ascii:]] || -n ${seen[$char]:-} ]] && continue
    seen[$char]=1
    ((key <= 24)) || fail "more distinct non-ASCII characters than spare keys"
    printf -v line '  key <FK%d> { [ U%04X ] };\n' "$key" "'$char"
    symbols+=$line
    key=$((key + 1))
  done
  [[ -n $symbols ]] || return 0
  mkdir -p "$work/xkb/symbols"
  printf 'default xkb_symbols "typed" {\n%s};\n' "$symbols" >"$work/xkb/symbols/e2e"
  setxkbmap -print | sed 's/\(xkb_symbols[^"]*"[^"]*\)"/\1+e2e"/' \
    | xkbcomp -w 0 -I"$work/xkb" - "$DISPLAY" \
    || fail "could not add the typed characters to the keyboard map"
}

# type_text TEXT: types TEXT into the focused window, lines joined by Return
# (xdotool types a newline as a key that text widgets ignore).
type_text() {
  local lines line i
  mapfile -t lines <<<"$1"
  for i in "${!lines[@]}"; do
    ((i == 0)) || xdotool key Return
    line=${lines[i]}
    [[ -z $line ]] || xdotool type --delay 25 -- "$line"
  done
}

# A sanitizer report or a crash is a failure even when the scenario's checks passed.
# quit_ruvo WINDOW [SECONDS]: Quit from the keyboard; ruvo must end within
# SECONDS (10) with status 0 and without a sanitizer report, leaks included.
quit_ruvo() {
  local status=0 seconds=${2:-10}
  focus_window "$1"
  xdotool key ctrl+q
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$ruvo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$ruvo_pid" 2>/dev/null && fail "ruvo did not quit within $seconds s"
  wait "$ruvo_pid" || status=$?
  ruvo_pid=""
  ((status == 0)) || fail "ruvo ended with status $status"
  if grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$ruvo_log"; then
    fail "sanitizer report in ruvo's output"
  fi
}

check_ruvo_healthy() {
  kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo exited"
  if grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$ruvo_log"; then
    fail "sanitizer report in ruvo's output"
  fi
}
