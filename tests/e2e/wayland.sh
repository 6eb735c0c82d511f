#!/usr/bin/env bash
# ruvo as a native Wayland client of weston: opens a file, takes typed text
# and saves it byte for byte, takes a file handed over by a second `ruvo FILE`
# in a window that gets the keyboard, and shares the clipboard with another
# Wayland client (wl-clipboard).
#
# weston's headless backend offers no seat, so no keyboard and no clipboard;
# weston runs instead as a window on the private X server, which passes the
# keys xdotool sends on to its own Wayland clients. ruvo never talks to X here.
for tool in weston wl-copy wl-paste; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
  echo "SKIP: Qt's Wayland platform plugin is not installed (qt6-wayland)"
  exit 77
fi
# Two compositors' start-up and a sanitizer build: more than the usual bound.
export RUVO_E2E_SECONDS=${RUVO_E2E_SECONDS:-100}
source "$(dirname "$0")/e2e_lib.sh" "$@"

export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=ruvo-e2e
weston_log=$work/weston.log
weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
  --width=1024 --height=768 --no-config >"$weston_log" 2>&1 &
weston_pid=$!
wl_copy_pid=""
stop_all() {
  stop_ruvo
  [[ -z $wl_copy_pid ]] || kill -TERM "$wl_copy_pid" 2>/dev/null || true
  kill -TERM "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT

deadline=$((SECONDS + 15))
until [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]]; do
  if ! kill -0 "$weston_pid" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "SKIP: weston did not start: $(tail -n 5 "$weston_log")"
    exit 77
  fi
  sleep 0.2
done
# The keys xdotool sends go to weston's X window, and from it to the client
# weston gives the keyboard.
weston_window=$(xdotool search --sync --limit 1 --pid "$weston_pid" --name '' 2>/dev/null | head -n 1)
[[ -n $weston_window ]] || weston_window=$(xdotool search --sync --limit 1 --name 'Weston' | head -n 1)
focus_window "$weston_window"

# wait_log TEXT SECONDS [AFTER]: waits until ruvo's log holds TEXT more than
# AFTER (0) times.
wait_log() {
  local deadline=$((SECONDS + $2))
  while (($(grep -cF -- "$1" "$ruvo_log") <= ${3:-0})); do
    kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo exited while waiting for: $1"
    ((SECONDS < deadline)) || fail "not within $2 s: $1"
    sleep 0.2
  done
}
keyboard_entries() { grep -c 'wl_keyboard@[0-9]*\.enter(' "$ruvo_log" || true; }
# wait_keyboard AFTER SECONDS: until ruvo has been given the keyboard more
# than AFTER times.
wait_keyboard() {
  local deadline=$((SECONDS + $2))
  while (($(keyboard_entries) <= $1)); do
    ((SECONDS < deadline)) || fail "ruvo did not get the keyboard within $2 s"
    sleep 0.2
  done
  # Qt acts on the keys once it has handled the focus change too.
  sleep 0.3
}
# wait_bytes FILE TEXT SECONDS
wait_bytes() {
  local deadline=$((SECONDS + $3))
  until [[ -f $1 && $(cat "$1"; printf x) == "$2x" ]]; do
    ((SECONDS < deadline)) || fail "$1 holds $(od -c "$1" | head -n 5), expected \"$2\""
    sleep 0.2
  done
}

printf 'first\n' >"$work/first.txt"
printf 'other\n' >"$work/other.txt"

# Qt's Wayland plugin loads Mesa's driver for EGL and unloads it before the
# sanitizer's leak check, which then cannot name what the driver keeps; loaded
# first, it stays, and lsan.supp names it.
preload=""
asan=$(ldd "$ruvo_bin" | grep -o 'libasan\.so[.0-9]*' | head -n 1 || true)
driver=$(compgen -G "/usr/lib/*/dri/swrast_dri.so" | head -n 1 || true)
[[ -z $asan || -z $driver ]] || preload="$asan $driver"

# Every request and event on ruvo's side goes to its log: window titles and
# keyboard focus are read from there.
LD_PRELOAD=$preload WAYLAND_DEBUG=client start_ruvo first.txt
wait_log 'set_title("first.txt — ruvo")' 30
wait_keyboard 0 10
xdotool type --delay 25 'typed '
xdotool key ctrl+s
wait_bytes "$work/first.txt" $'typed first\n' 10
echo "typed and saved in a Wayland window"

# From another Wayland client into ruvo, and back.
entries=$(keyboard_entries)
wl-copy --foreground -- 'pasted ' 2>>"$work/wl-copy.log" &
wl_copy_pid=$!
# wl-copy takes the keyboard for a moment to own the selection; weston hands
# it back to ruvo's window afterwards.
wait_keyboard "$entries" 10
xdotool key ctrl+v
sleep 0.5
xdotool key ctrl+s
wait_bytes "$work/first.txt" $'typed pasted first\n' 10
xdotool key ctrl+a ctrl+c
sleep 0.5
pasted=$(timeout 10 wl-paste --no-newline && printf x) || fail "wl-paste failed"
[[ $pasted == $'typed pasted first\nx' ]] || fail "wl-paste gave \"${pasted%x}\""
echo "clipboard shared with wl-clipboard both ways"

# A second `ruvo FILE` hands over; the new window gets the keyboard.
entries=$(keyboard_entries)
(cd "$work" && timeout 20 "$ruvo_bin" other.txt) >>"$work/second.log" 2>&1 \
  || fail "the second ruvo did not hand over: $(cat "$work/second.log")"
wait_log 'set_title("other.txt — ruvo")' 20
wait_keyboard "$entries" 10
xdotool key Right
xdotool type --delay 25 'x'
xdotool key ctrl+s
wait_bytes "$work/other.txt" $'oxther\n' 10
echo "the handed-over file came forward with the keyboard"

# Naming an open file again opens no second window for it.
toplevels=$(grep -c 'get_toplevel' "$ruvo_log")
(cd "$work" && timeout 20 "$ruvo_bin" first.txt) >>"$work/second.log" 2>&1 || fail "the second hand-over failed"
sleep 1
(($(grep -c 'get_toplevel' "$ruvo_log") == toplevels)) || fail "first.txt opened a second window"
check_ruvo_healthy
# What only X11 offers (window placement, the primary selection where weston
# lacks it) is done without, quietly.
complaints=$(grep -v '^\[' "$ruvo_log" | grep -E 'qt\.|[Ww]arning|not support' || true)
[[ -z $complaints ]] || fail "ruvo complained on Wayland: $complaints"
xdotool key ctrl+q
for _ in $(seq 100); do
  kill -0 "$ruvo_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$ruvo_pid" 2>/dev/null && fail "ruvo did not quit"
status=0
wait "$ruvo_pid" || status=$?
ruvo_pid=""
((status == 0)) || fail "ruvo ended with status $status"
echo "PASS: ruvo on Wayland"
