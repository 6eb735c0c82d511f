#!/usr/bin/env bash
# Types into the window ruvo opens at launch, saves it through the Save
# dialog under a new name, and checks the bytes on disk and the new title.
source "$(dirname "$0")/e2e_lib.sh" "$@"

# The text typed is the expected file itself (no final newline), keystroke by
# keystroke: non-ASCII letters, a tab, an em dash and a check mark.
IFS= read -r -d '' text <"$e2e_dir/typed.expected" || true
target=$work/saved.txt

bind_characters "$text"
start_ruvo
window=$(wait_window '^untitled' 30)
wait_title "$window" untitled 5
focus_window "$window"

type_text "$text"
# The edited mark shows the keystrokes reached the document.
wait_title "$window" 'untitled*' 10

xdotool key ctrl+s
dialog=$(wait_window '^Save As' 20)
focus_window "$dialog"
# The dialog puts the focus in its name field once it is shown.
sleep 0.3
xdotool key ctrl+a
type_text "$target"
xdotool key Return

wait_window_gone "$dialog" 15
wait_title "$window" saved.txt 10
[[ -f $target ]] || fail "nothing was written to $target"
cmp "$e2e_dir/typed.expected" "$target" \
  || fail "saved bytes differ: $(od -c "$target" | head -n 20)"
check_ruvo_healthy
quit_ruvo "$window"
echo "PASS: typed text saved as $target"
