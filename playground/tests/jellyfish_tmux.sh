#!/bin/sh
# The jellyfish in a real terminal emulator (tmux): in a 40-row pane it plays
# in 28 rows, in a 10-row pane in 10; 'Q' and a plain 'c' do not quit, 'q',
# Esc and Ctrl+C do, and the shell's next line starts on a fresh line with
# the terminal modes as they were.
#
#   jellyfish_tmux.sh VANTOK
set -u
vantok=$1
session=jellyfish
. "$(dirname "$0")/tmux_session.sh"

screen() { t capture-pane -p -t jellyfish; }
# Rows of the pane the aquarium paints (every one of its cells is a block).
sea_rows() { screen | grep -c "^[▀█][▀█]*$"; }
wait_sea_rows() {
  i=0
  while [ "$(screen | grep -c '[▀█]')" -lt "$1" ] && [ $i -lt 150 ]; do sleep 0.1; i=$((i + 1)); done
  [ "$(sea_rows)" -eq "$1" ] || { echo "FAIL: $(sea_rows) sea rows, want $1"; screen; exit 1; }
}

# play ROWS KEY: plays in a pane of ROWS rows, checks that 'Q' and 'c' leave
# it running, quits with KEY and checks the shell's fresh line.
play() {
  t kill-server 2>/dev/null
  new_shell 100 "$1"
  run_recorded "clear; '$vantok' jellyfish"
  want=$(( $1 < 28 ? $1 : 28 ))
  wait_sea_rows "$want"
  t send-keys -t jellyfish Q c
  # The keys have been read once a few more frames are drawn; the aquarium
  # must still be playing then.
  wait_frames 3
  capture
  grep -q "status=" "$dir/screen" && { echo "FAIL: 'Q' or 'c' quit ($1 rows)"; cat "$dir/screen"; exit 1; }
  t send-keys -t jellyfish "$2"
  wait_for_match "^status=0$"
  modes_restored
  echo "jellyfish in $1 rows, quit by $2: ok"
}

play 40 q
play 40 Escape
play 10 C-c
play 10 q
