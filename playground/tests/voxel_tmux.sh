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

# Sends KEY N times, a little apart, so each press gets its frames: the look
# keys turn by a step a press, however many a tick reads.
press() {
  n=$2
  while [ "$n" -gt 0 ]; do t send-keys -t voxel "$1"; sleep 0.1; n=$((n - 1)); done
}
# The player's block position as shown on the screen: "X Y Z".
position() { t capture-pane -p -t voxel | grep -o "XYZ [0-9]* / [0-9]* / [0-9]*" | head -n 1 | awk '{ print $2, $4, $6 }'; }
# Presses W, a little apart, until X reaches at least the given value (at
# most 400 presses): walking presses read in one tick share one capped
# impulse, so how many it takes depends on how fast the machine draws.
walk_to_x() {
  i=0
  until set -- "$1" $(position); [ "${2:-0}" -ge "$1" ] 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 400 ] || { echo "FAIL: never walked to x $1: at $(position)"; exit 1; }
    t send-keys -t voxel w
    sleep 0.1
  done
}

new_shell 120 40
run_recorded "'$vantok' voxel"
wait_for "V O X E L  S A N D B O X"
wait_for "XYZ 24 / 07 / 10"
wait_for_match "(Held-key|Legacy) input"
walk_to_x 26
# A quarter turn right (0.09 rad a press) from the spawn heading: W now
# walks along +x and leaves z where it was.
press Right 12
# The turns are read before the presses that follow them.
set -- $(position)
x=$1 z=$3
walk_to_x $((x + 3))
set -- $(position)
[ "$3" = "$z" ] || { echo "FAIL: W after the turn left z $z for $3 (at $*)"; exit 1; }
press Down 10
wait_for "m "
t send-keys -t voxel e
wait_for "Mined "
t send-keys -t voxel q
wait_for "status=0"
modes_restored
echo "voxel in tmux: ok"
