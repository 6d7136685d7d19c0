#!/bin/sh
# The clockwork in a real terminal emulator (tmux): the status row names the
# form and phase, '2' switches to the ornithopter, space pauses, 'h' hides
# and shows the status row, 'k' pulses, a resize moves the status row to the
# new last row, and 'q' leaves the alternate screen with the terminal modes
# as they were.
#
#   clockwork_tmux.sh VANTOK
set -u
vantok=$1
session=clockwork
. "$(dirname "$0")/tmux_session.sh"

last_row() { t capture-pane -p -t clockwork | tail -n 1; }
# Waits until the last row starts (or, with -v, no longer starts) with TEXT.
wait_last_row() {
  i=0
  while [ $i -lt 150 ]; do
    capture
    case "$(tail -n 1 "$dir/screen")" in
      "$2"*) [ "$1" = "starts" ] && return 0 ;;
      *) [ "$1" = "lacks" ] && return 0 ;;
    esac
    sleep 0.1
    i=$((i + 1))
  done
  echo "FAIL: last row never $1 $2"
  t capture-pane -p -t clockwork
  exit 1
}

new_shell 120 40
run_recorded "'$vantok' clockwork"
wait_last_row starts " CLOCKWORK / STRIDER / ASSEMBLING | q quit  1-3 form  k pulse"
[ "$(t display -p -t clockwork '#{alternate_on}')" = 1 ] || { echo "FAIL: not on the alternate screen"; exit 1; }
t send-keys -t clockwork 2
wait_last_row starts " CLOCKWORK / ORNITHOPTER / ASSEMBLING |"
t send-keys -t clockwork Space
wait_last_row starts " CLOCKWORK / ORNITHOPTER / ASSEMBLING / PAUSED |"
t send-keys -t clockwork h
wait_last_row lacks " CLOCKWORK"
last_row | grep -q "[▀█]" || { echo "FAIL: the clean view does not draw its last row"; t capture-pane -p -t clockwork; exit 1; }
t send-keys -t clockwork h
wait_last_row starts " CLOCKWORK / ORNITHOPTER / ASSEMBLING / PAUSED |"
t send-keys -t clockwork k
wait_last_row starts " CLOCKWORK / ORNITHOPTER / MAGNETIC PULSE / PAUSED |"
t resize-window -t clockwork -x 90 -y 24
wait_last_row starts " CLOCKWORK / ORNITHOPTER / MAGNETIC PULSE / PAUSED | q quit  1-3 form  k pulse  x explo"
[ "$(t capture-pane -p -t clockwork | wc -l)" -eq 24 ] || { echo "FAIL: pane not resized"; exit 1; }
t send-keys -t clockwork q
wait_for "status=0"
[ "$(t display -p -t clockwork '#{alternate_on}')" = 0 ] || { echo "FAIL: still on the alternate screen"; exit 1; }
modes_restored
echo "clockwork in tmux: ok"
