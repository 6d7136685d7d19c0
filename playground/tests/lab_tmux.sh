#!/bin/sh
# The doctor's calibration lab in a real terminal emulator (tmux): it opens,
# switches patterns with the number and arrow keys, and `q` leaves it with a
# newline and the terminal modes as they were.
#
#   lab_tmux.sh VANTOK
set -u
vantok=$1
session=lab
. "$(dirname "$0")/tmux_session.sh"

new_shell 120 30
run_recorded "'$vantok' doctor"
wait_for "VANTOK DOCTOR · Terminal Graphics & Backend Lab"
wait_for "Pattern: Spectrum Orb"
t send-keys -t lab 3
wait_for "Pattern: Neon Torus"
t send-keys -t lab Right
wait_for "Pattern: Chroma Swatches"
t send-keys -t lab Right
wait_for "Pattern: Spectrum Orb"
t send-keys -t lab Left
wait_for "Pattern: Chroma Swatches"
t send-keys -t lab 2
wait_for "Pattern: Precision Lines"
t send-keys -t lab Space
wait_for "Space resume"
t send-keys -t lab q
wait_for "status=0"
# The lab's last line is followed by a newline before the shell prints.
t capture-pane -p -t lab | grep -B1 "status=0" | head -1 | grep -q "Note\|Ready\|All 8" || {
  echo "FAIL: the lab did not end on its footer line"; t capture-pane -p -t lab; exit 1; }
modes_restored
echo "lab in tmux: ok"
