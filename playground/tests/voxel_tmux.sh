#!/bin/sh
# The voxel sandbox in a real terminal emulator (tmux): it starts and tells
# its input mode, W walks, the arrow keys turn (W then walks along +x) and
# tilt the view down, E mines, and `q` quits with the terminal modes as they
# were.
#
#   voxel_tmux.sh VANTOK
set -u
vantok=$1
session=voxel
. "$(dirname "$0")/tmux_session.sh"

# Sends KEY N times, a little apart, so each press gets its frames. Real
# time on purpose: presses read in one tick share one capped impulse, and the
# screen need not change after every press to show that a tick took it.
press() {
  n=$2
  while [ "$n" -gt 0 ]; do t send-keys -t voxel "$1"; sleep 0.1; n=$((n - 1)); done
}

new_shell 120 40
run_recorded "'$vantok' voxel"
wait_for "V O X E L  S A N D B O X"
wait_for "XYZ 24 / 07 / 10"
wait_for_match "(Held-key|Legacy) input"
press w 8
wait_for "XYZ 26 / "
# A quarter turn right (0.09 rad a press) from the spawn heading: W now
# walks along +x and leaves z where it was.
press Right 12
press w 8
wait_for_match "XYZ (29|3[0-9]) / [0-9]+ / 13 "
press Down 10
wait_for "m "
t send-keys -t voxel e
wait_for "Mined "
t send-keys -t voxel q
wait_for "status=0"
modes_restored
echo "voxel in tmux: ok"
