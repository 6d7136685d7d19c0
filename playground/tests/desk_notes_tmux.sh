#!/bin/sh
# The notebook's autosave in tmux at 120 × 44: typing into the editor shows
# "◌  Saving after a little pause...", which becomes "✓  All changes saved in
# memory" once the typing rests; Esc then quits with the terminal modes as
# they were.
#
#   desk_notes_tmux.sh VANTOK
set -u
vantok=$1
session=desknotes
. "$(dirname "$0")/tmux_session.sh"

shows() { t capture-pane -p -t desknotes | grep -qF -- "$1"; }

new_shell 120 44
run_recorded "'$vantok' desk --page notes"
wait_for "Catch a thought before it drifts."
wait_for "✓  All changes saved in memory"
# The panels rise into place first: click once the screen holds still.
wait_still

# A click at the end of a line of the notes puts the editor's caret there
# (the editor's line follows its border; the preview's does not).
set -- $(locate "│Keep the motion soft.")
[ $# -eq 2 ] || { echo "FAIL: the editor is not on screen"; t capture-pane -p -t desknotes; exit 1; }
x=$(($1 + 22)) y=$2
sgr 0 "$x" "$y" M
sgr 0 "$x" "$y" m
t send-keys -t desknotes -l " Typed in tmux."
# The pause lasts 450 ms after the last key: keep typing until it is seen.
i=0
until shows "◌  Saving after a little pause..."; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "FAIL: typing never showed the pending save"; t capture-pane -p -t desknotes; exit 1; }
  t send-keys -t desknotes -l "."
  sleep 0.1
done
wait_for "✓  All changes saved in memory"
wait_for "Keep the motion soft. Typed in tmux."

t send-keys -t desknotes Escape
wait_for "status=0"
modes_restored
echo "desk notebook in tmux: ok"
