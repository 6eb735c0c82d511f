#!/usr/bin/env bash
# Opens a large generated file (RUVO_LARGE_FILE_BYTES, 100 MB unless set),
# types at its start and, after Ctrl+End, at its end, saves with Ctrl+S and
# checks the bytes on disk; then opens it again, unedited.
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
xdotool type --delay 25 'start '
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
