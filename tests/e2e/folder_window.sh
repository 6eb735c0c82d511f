#!/usr/bin/env bash
# A folder window driven by mouse and keyboard while another program changes
# the folder: a click on a file opens it and leaves the keyboard in the text;
# renaming the shown file elsewhere switches nothing and asks nothing; a file
# added elsewhere is listed without leaving ruvo; arrows in the tree only move the
# highlight and Return opens.
source "$(dirname "$0")/e2e_lib.sh" "$@"

project=$work/flat
mkdir -p "$project/sub"
for i in 1 2 3 4 5 6; do printf 'note %d\n' "$i" >"$project/note-$i.txt"; done

start_ruvo "$project"
window=$(wait_window '^flat' 30)
wait_title "$window" flat 10
focus_window "$window"

# Rows below the menu bar, with the fonts of fonts.conf: "sub" first, then
# note-1.txt to note-6.txt.
row() { xdotool mousemove --window "$window" 60 $((25 + 18 * $1)) click 1; }

row 6
wait_title "$window" 'note-6.txt — flat' 10
xdotool type --delay 25 'x'
wait_title "$window" 'note-6.txt* — flat' 10

mv "$project/note-6.txt" "$project/renamed.txt"
printf 'new\n' >"$project/new.txt"
sleep 1.5
[[ $(window_title "$window") == 'note-6.txt* — flat' ]] \
  || fail "the window switched to \"$(window_title "$window")\""
(($(count_windows) == 1)) || fail "$(count_windows) windows are shown: $(list_windows)"

xdotool key ctrl+s
wait_title "$window" 'note-6.txt — flat' 10
[[ $(cat "$project/note-6.txt") == 'xnote 6' ]] || fail "saved: $(od -c "$project/note-6.txt" | head -n 3)"

# A click on the folder keeps the keyboard in the tree; Down moves the
# highlight to the row below, new.txt, without opening it; Return opens it.
row 0
xdotool key Down
sleep 0.5
[[ $(window_title "$window") == 'note-6.txt — flat' ]] || fail "an arrow opened \"$(window_title "$window")\""
xdotool key Return
wait_title "$window" 'new.txt — flat' 10

check_ruvo_healthy
quit_ruvo "$window"
echo "PASS: the folder window kept its document and followed the folder"
