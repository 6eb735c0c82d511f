#!/usr/bin/env bash
# On Linux nothing is left to reach ruvo once its last window is gone, so
# closing it quits, with status 0. Before that: `ruvo` with no arguments while
# ruvo runs opens a new untitled window in front, and closing one of two
# windows leaves ruvo running. Window state is kept under XDG_STATE_HOME, never
# beside the configuration.
source "$(dirname "$0")/e2e_lib.sh" "$@"

close_window() {
  python3 "$e2e_dir/close_window.py" "$1" || fail "could not ask window $1 to close"
}

start_ruvo
first=$(wait_window '^untitled' 30)
focus_window "$first"

(cd "$work" && timeout 20 "$ruvo_bin") >>"$ruvo_log" 2>&1 || fail "the second ruvo did not hand over"
deadline=$((SECONDS + 20))
until (($(count_windows '^untitled') == 2)); do
  ((SECONDS < deadline)) || fail "a second ruvo without arguments did not open a new window"
  sleep 0.2
done
second=$(xdotool search --all --pid "$ruvo_pid" --onlyvisible --name '^untitled' | grep -vx "$first" | head -n 1)
deadline=$((SECONDS + 10))
until [[ $(xdotool getwindowfocus -f 2>/dev/null) == "$second" ]]; do
  ((SECONDS < deadline)) || fail "the new window did not come to the front"
  sleep 0.2
done

close_window "$second"
wait_window_gone "$second" 10
sleep 1
kill -0 "$ruvo_pid" 2>/dev/null || fail "ruvo quit while a window was still open"
check_ruvo_healthy

close_window "$first"
deadline=$((SECONDS + 20))
while kill -0 "$ruvo_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "ruvo still runs 20 s after its last window closed"
  sleep 0.2
done
status=0
wait "$ruvo_pid" || status=$?
ruvo_pid=""
((status == 0)) || fail "ruvo exited with status $status after its last window closed"
if grep -q -E 'ERROR: AddressSanitizer|runtime error:' "$ruvo_log"; then
  fail "sanitizer report in ruvo's output"
fi

state=$XDG_STATE_HOME/ruvo/ruvo.conf
grep -q RuvoMainWindow "$state" 2>/dev/null || fail "no window frame remembered in $state"
[[ ! -e $XDG_CONFIG_HOME/ruvo ]] || fail "ruvo wrote into $XDG_CONFIG_HOME/ruvo: $(ls -A "$XDG_CONFIG_HOME/ruvo")"
echo "PASS: closing the last window quits with status 0"
