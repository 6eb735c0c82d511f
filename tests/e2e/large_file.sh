#!/usr/bin/env bash
# Opens a large generated file (RUVO_LARGE_FILE_BYTES, 100 MB unless set),
# types at its start once it takes keys and, after Ctrl+End, at its end,
# saves with Ctrl+S and checks the bytes on disk; then opens it again,
# unedited.
RUVO_E2E_SECONDS=${RUVO_E2E_SECONDS:-590}
source "$(dirname "$0")/e2e_lib.sh" "$@"

bytes=${RUVO_LARGE_FILE_BYTES:-100000000}
file=$work/large.txt
python3 "$e2e_dir/../../bench/largefiles/generate.py" text "$bytes" "$file" \
  || fail "could not generate the file"
{ printf 'start '; cat "$file"; printf 'end'; } >"$work/expected.txt"

start_ruvo "$file"
window=$(wait_window '^large\.txt' 240)
wait_title "$window" large.txt 60
focus_window "$window"
# The window shows the file's start while the rest is still read, and takes
# no typing until then: the first key is tried again until it lands.
landed=
for attempt in $(seq 240); do
  xdotool type 's'
  for poll in $(seq 10); do
    [[ $(window_title "$window") == 'large.txt*' ]] && { landed=1; break 2; }
    sleep 0.1
  done
done
[[ $landed ]] || fail "the text never took a key"
xdotool type --delay 25 'tart '
# The keystrokes are queued in order behind one another: Ctrl+End moves the
# caret only after the first word is in.
xdotool key ctrl+End
xdotool type --delay 25 'end'
wait_title "$window" 'large.txt*' 120
xdotool key ctrl+s
wait_title "$window" large.txt 240
cmp "$work/expected.txt" "$file" \
  || fail "saved bytes differ: $(cmp "$work/expected.txt" "$file" 2>&1 | head -n 1), sizes $(stat -c %s "$work/expected.txt" "$file" | paste -sd/)"
check_ruvo_healthy
quit_ruvo "$window" 120

start_ruvo "$file"
window=$(wait_window '^large\.txt' 240)
wait_title "$window" large.txt 60
check_ruvo_healthy
quit_ruvo "$window" 120
echo "PASS: typed at both ends of $bytes bytes, saved and opened again"
