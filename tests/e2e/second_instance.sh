#!/usr/bin/env bash
# A second `ruvo FILE` hands FILE to the running ruvo and exits; the running
# one shows it in a new window, and naming the same file again opens nothing.
source "$(dirname "$0")/e2e_lib.sh" "$@"

printf 'first\n' >"$work/first.txt"
printf 'other\n' >"$work/other.txt"

# Launching with a file opens that file and no extra empty window, so the
# handed-over file cannot simply reuse an empty one.
start_ruvo first.txt
first=$(wait_window '^first\.txt' 30)
wait_title "$first" first.txt 5
(($(count_windows) == 1)) || fail "launching with one file did not give exactly one window"

# run_second: a second process, same HOME and runtime folder, relative path
# resolved against its own working folder. It must hand over and exit 0.
run_second() {
  local status=0 started
  started=$(date +%s%N)
  (cd "$work" && timeout 20 "$ruvo_bin" other.txt) >>"$ruvo_log" 2>&1 || status=$?
  ((status != 124)) || fail "the second ruvo did not exit within 20 s"
  ((status == 0)) || fail "the second ruvo exited with status $status"
  echo "the second ruvo exited after $((($(date +%s%N) - started) / 1000000)) ms"
}

run_second
other=$(wait_window '^other\.txt' 20)
wait_title "$other" other.txt 5
[[ $other != "$first" ]] || fail "other.txt replaced first.txt in its window"
(($(count_windows) == 2)) || fail "expected two windows after the hand-over"

run_second
# The running ruvo has the path once the second one exits; give X a moment
# to map a window, should one wrongly be opened.
sleep 1
(($(count_windows) == 2)) || fail "naming an open file again opened another window"
(($(count_windows '^other\.txt') == 1)) || fail "other.txt is shown in more than one window"
check_ruvo_healthy
echo "PASS: files handed to the running ruvo"
