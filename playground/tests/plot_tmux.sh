#!/bin/sh
# The function plotter in a real terminal emulator (tmux, which shows the
# text rows but not the images): the notebook previews a draft's error after
# half a second, commits with Enter, recalls inputs with Up and Down, enters
# grid mode, shows the first key typed after a wide 3D panel was added and
# quits with Esc, which leaves only the committed cells; the grid app commits
# on Enter and exits with status 0. The terminal modes are as they were after each run.
#
#   plot_tmux.sh VANTOK
set -u
vantok=$1
session=plot
. "$(dirname "$0")/tmux_session.sh"

run() { run_recorded "clear; '$vantok' draw --backend kitty --cell-pixels 8x16 $*"; }

new_shell 120 50
run
wait_for "In[1]:="
wait_for "Enter/F5: submit · :grid: compose grid"
t send-keys -t plot "y+"
wait_for "Preview error: Function 1: Parse error: Missing argument at the end of expression."
t send-keys -t plot BSpace BSpace "sin(x)"
wait_for "Preview (not submitted)"
t send-keys -t plot Enter
wait_for "In[1]:=sin(x)"
wait_for "Out[1]="
wait_for "In[2]:="
t send-keys -t plot "cos"
wait_for "│ cos"
t send-keys -t plot Up
wait_for "│ sin(x)"
t send-keys -t plot Down
wait_for "│ cos"
t send-keys -t plot BSpace BSpace BSpace ":grid" Enter
wait_for "Grid · 0 / 6 panels added"
t send-keys -t plot "x^2" Enter
wait_for "Grid · 1 / 6 panels added"
wait_for "Panel 1 · 2D"
# A 3D panel's text is wider than the input field: once it is added and the
# field emptied, the next key shows at the field's left edge.
t send-keys -t plot "surface(x*y,-2,2,-2,2)" Enter
wait_for "Grid · 2 / 6 panels added"
wait_for "Panel 2 · 3D"
t send-keys -t plot "q"
wait_for_match "│ q +│"
t send-keys -t plot Escape
wait_for "status=0"
modes_restored
# Esc erases the live viewport: only committed cells stay.
capture
if grep -q "Grid · 2 / 6 panels added" "$dir/screen"; then
  echo "FAIL: the uncommitted grid stayed on screen"; cat "$dir/screen"; exit 1
fi
t capture-pane -p -S -200 -t plot | grep -q "In\[1\]:=sin(x)" || { echo "FAIL: the committed cell is gone"; exit 1; }

run --grid --expr "'sin(x)'" --expr "'surface(x*y,-2,2,-2,2)'"
wait_for "Grid preview · Enter/F5: freeze & commit · Esc: quit"
wait_for "Panel 2 · 3D"
t send-keys -t plot Enter
wait_for "Grid · submitted (static)"
wait_for "status=0"
modes_restored
echo "plotter in tmux: ok"
