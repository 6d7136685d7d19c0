#!/bin/sh
# The voxel sandbox and the doctor's lab stopped with Ctrl+Z in a shell with
# job control (tmux): while stopped the terminal has the shell's modes; after
# `fg` a key acts at once (raw input is back) and the picture is drawn whole;
# `q` still leaves the terminal modes as they were.
#
#   suspend_tmux.sh VANTOK
set -u
vantok=$1
session=suspend
. "$(dirname "$0")/tmux_session.sh"

# suspend_and_resume ARGS SHOWN KEY CHANGED: runs `vantok ARGS` until it
# shows SHOWN, stops and continues it, then KEY must show CHANGED.
run=0
suspend_and_resume() {
  t kill-server 2>/dev/null
  # A fresh server for every run: a new one on the socket of a server that is
  # still shutting down can exit at once.
  run=$((run + 1))
  sock="vantok-$session-$$-$run"
  rm -f "$dir/before" "$dir/stopped" "$dir/after"
  new_shell 120 40
  t send-keys -t suspend "stty -g > $dir/before; '$vantok' $1; echo \"stopped=\$?\"; stty -g > $dir/stopped; read line; clear; fg; echo \"status=\$?\"; stty -g > $dir/after" Enter
  wait_for "$2"
  t send-keys -t suspend C-z
  wait_for_match "stopped=1[0-9][0-9]"
  i=0
  while [ ! -s "$dir/stopped" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  cmp -s "$dir/before" "$dir/stopped" || { echo "FAIL: $1: not the shell's modes while stopped"; exit 1; }
  t send-keys -t suspend Enter
  wait_for "$2"
  t send-keys -t suspend "$3"
  wait_for "$4"
  t send-keys -t suspend q
  wait_for "status=0"
  modes_restored
}

suspend_and_resume voxel "XYZ 24 / 07 / 10" "?" "Walk (hold)"
suspend_and_resume doctor "Pattern: Spectrum Orb" 3 "Pattern: Neon Torus"
echo "suspend in tmux: ok"
