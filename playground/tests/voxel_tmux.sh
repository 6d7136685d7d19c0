#!/bin/sh
# The voxel sandbox in a real terminal emulator (tmux): it starts, W walks,
# the arrow keys turn the view down, E mines, and `q` quits with the
# terminal modes as they were.
#
#   voxel_tmux.sh VANTOK
set -u
vantok=$1
sock="vantok-voxel-$$"
dir=$(mktemp -d)
t() { tmux -L "$sock" "$@"; }
cleanup() { t kill-server 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

# Waits (up to about fifteen seconds) until the screen shows TEXT.
wait_for() {
  i=0
  while [ $i -lt 150 ]; do
    if t capture-pane -p -t voxel | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "FAIL: screen never showed: $1"
  t capture-pane -p -t voxel
  exit 1
}

# Sends KEY N times, a little apart, so each press gets its frames.
press() {
  n=$2
  while [ "$n" -gt 0 ]; do t send-keys -t voxel "$1"; sleep 0.1; n=$((n - 1)); done
}

t -f /dev/null new-session -d -s voxel -x 120 -y 40 "env -i PATH=/usr/bin:/bin TERM=xterm-256color COLORTERM=truecolor sh"
t send-keys -t voxel "stty -g > $dir/before; '$vantok' voxel; echo \"status=\$?\"; stty -g > $dir/after" Enter
wait_for "V O X E L  S A N D B O X"
wait_for "XYZ 24 / 07 / 10"
press w 8
wait_for "XYZ 26 / "
press Down 10
wait_for "m "
t send-keys -t voxel e
wait_for "Mined "
t send-keys -t voxel q
wait_for "status=0"
i=0
while [ ! -s "$dir/after" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
cmp -s "$dir/before" "$dir/after" || { echo "FAIL: terminal modes changed"; cat "$dir/before" "$dir/after"; exit 1; }
echo "voxel in tmux: ok"
