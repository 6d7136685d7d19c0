#!/bin/sh
# The desk in a real terminal emulator (tmux): it opens on the spatial desk
# with its windows, F1 to F5 act, the palette finds the notebook, a narrow
# terminal gets the tab strip, Esc closes the palette and then quits with the
# terminal modes as they were; Ctrl+C quits; --inline keeps the normal screen.
#
#   desk_tmux.sh VANTOK
set -u
vantok=$1
session=desk
. "$(dirname "$0")/tmux_session.sh"

start() { run_recorded "'$vantok' desk $1"; }

new_shell 120 44
start ""
wait_for "S P A T I A L   D E S K"
wait_for "Spatial lens"
wait_for "× Desk"
[ "$(t display -p -t desk '#{alternate_on}')" = 1 ] || { echo "FAIL: not on the alternate screen"; exit 1; }
t send-keys -t desk F2
wait_for "Dusk"
t send-keys -t desk F3
wait_for "STILL  ·  Esc exit"
t send-keys -t desk F4
wait_for "HELLO, EXPLORER"
t send-keys -t desk F5
wait_gone "Spatial lens" "F5 left the windows up"
t send-keys -t desk F1
wait_for "Go somewhere. Make something."
t send-keys -t desk -l "Notebook"
# The whole query is in and has picked the notebook.
wait_for_match "> Notebook +║"
wait_for "> Explore / Notebook"
t send-keys -t desk Enter
wait_for "Catch a thought before it drifts."
t resize-window -t desk -x 100 -y 30
wait_for_match "Overview +Flows +Motion lab +.Notebook"
t send-keys -t desk F1
wait_for "Go somewhere. Make something."
t send-keys -t desk Escape
wait_gone "Go somewhere" "Esc left the palette open"
t send-keys -t desk Escape
wait_for "status=0"
modes_restored

# Ctrl+C quits as the help says.
t resize-window -t desk -x 120 -y 44
t send-keys -t desk "clear" Enter
start "--page flows"
wait_for "Good things, on repeat."
t send-keys -t desk C-c
wait_for "status=0"
modes_restored

# Inline: the desk draws in the normal screen.
t send-keys -t desk "clear" Enter
start "--inline --page notes"
wait_for "Catch a thought before it drifts."
[ "$(t display -p -t desk '#{alternate_on}')" = 0 ] || { echo "FAIL: --inline took the alternate screen"; exit 1; }
t send-keys -t desk C-c
wait_for "status=0"
modes_restored
echo "desk in tmux: ok"
