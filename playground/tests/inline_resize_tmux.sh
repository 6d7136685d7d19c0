#!/bin/sh
# Inline views in a terminal that rewraps its lines when it gets narrower and
# brings lines back from its scrollback when it grows (tmux): after shrinking
# and growing back, the screen shows one copy of the view and nothing of an
# older frame; a terminal that gets shorter, taller or wider while the
# plotter's grid waits puts nothing of the grid into its scrollback.
#
#   inline_resize_tmux.sh VANTOK PART
#
# PART is one of doctor, jellyfish, grid, lines_launcher, lines_doctor and
# lines_jellyfish: each a ctest case of its own, with its own time-out.
set -u
vantok=$1 part=$2
session=inline-resize
. "$(dirname "$0")/tmux_session.sh"

screen() { t capture-pane -p -t "$session"; }
# resize COLUMNS ROWS; the caller waits for what the program draws then.
resize() { t resize-window -t "$session" -x "$1" -y "$2"; }
start() {
  t kill-server 2>/dev/null
  new_shell "$1" "$2"
  t send-keys -t "$session" "clear; i=0; while [ \$i -lt 30 ]; do i=\$((i + 1)); echo line \$i; done; '$vantok' $3" Enter
}
fail() { echo "FAIL: $1"; screen; exit 1; }

doctor() {
  # The doctor's lab, paused so that its last frame stays: only shell lines or
  # blank rows above its title, and one title.
  start 120 40 doctor
  wait_for "Pattern:"
  resize 100 30
  wait_for "100×24"
  resize 120 40
  wait_for "120×24"
  t send-keys -t "$session" " "
  wait_for "Space resume"
  wait_still
  [ "$(screen | grep -c 'VANTOK DOCTOR')" -eq 1 ] || fail "more than one lab title"
  stale=$(screen | awk '/VANTOK DOCTOR/ { exit } NF && !/^line [0-9]+$/ { n++ } END { print n + 0 }')
  [ "$stale" -eq 0 ] || fail "$stale rows of an older lab above the lab"
  t send-keys -t "$session" q
  wait_for_match "^# *$"
  echo "doctor: 120x40 -> 100x30 -> 120x40: one lab"
}

# The jellyfish's 28-row aquarium: 28 rows of blocks, no more.
block_rows() { screen | grep -c '[▀█]'; }
# Waits (up to 5 s) for N rows of blocks, then checks they stay N while the
# aquarium draws a few more frames.
wait_block_rows() {
  i=0
  while [ "$(block_rows)" -ne "$1" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  wait_frames 3 || fail "the aquarium stopped"
  [ "$(block_rows)" -eq "$1" ] || fail "$(block_rows) rows of blocks, want $1"
}
jellyfish() {
  start 160 50 jellyfish
  wait_block_rows 28
  resize 80 24
  wait_block_rows 24
  resize 160 50
  wait_block_rows 28
  t send-keys -t "$session" q
  echo "jellyfish: 160x50 -> 80x24 -> 160x50: one aquarium"
}

# The plotter's grid, as tall as the pane, through a run of resizes that make
# the pane shorter, taller and wider (a narrower one must rewrap the grid's
# full rows, and tmux keeps what then no longer fits), each as soon as the
# frame for the last one is written: the scrollback holds the shell's lines
# and nothing of a grid. (A resize that lands while a frame is being written
# meets its cursor below the frame's first line; tmux rewraps before the
# program hears of it.)
history() { t capture-pane -p -t "$session" -S - -E -1; }
written() { wc -c <"$dir/out"; }
# Waits for the program to write after a resize, then for 0.3 s of quiet.
wait_redrawn() {
  i=0
  until [ "$(written)" -gt "$1" ]; do
    i=$((i + 1)); [ $i -lt 600 ] || fail "no frame after a resize"; sleep 0.05
  done
  size=$(written) i=0
  until sleep 0.3; [ "$(written)" -eq "$size" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the frame never stopped coming"; size=$(written)
  done
}
grid() {
  start 100 30 "draw --backend kitty --cell-pixels 8x16 --grid --expr 'sin(x)'"
  wait_for "Grid preview"
  wait_still
  : >"$dir/out"
  t pipe-pane -t "$session" -o "cat >>'$dir/out'"
  for size in 100x20 100x26 100x12 110x30 110x18 120x30 120x16 120x30; do
    before=$(written)
    resize "${size%x*}" "${size#*x}"
    wait_redrawn "$before"
  done
  [ "$(screen | grep -c 'Grid preview')" -eq 1 ] || fail "not one grid on the screen"
  if history | grep -q -e "Grid preview" -e "Panel 1"; then
    echo "FAIL: a grid in the scrollback"; history; exit 1
  fi
  [ "$(history | grep -c '^line [0-9]*$')" -ge 5 ] || { echo "FAIL: the shell's lines are gone"; history; exit 1; }
  t send-keys -t "$session" Escape
  wait_for_match "^# *$"
  echo "plotter grid: 8 resizes, each after the last one's frame: nothing of it in the scrollback"
}

# The launcher, the doctor's lab and the jellyfish after five shell lines and
# their command line, through the same sizes as in the other terminals, then
# left with q: tmux's record (history and screen) still holds the shell's
# lines, in order, and the command line, once each. (Rows of the frame that
# reach the narrower edge may stand in the history: tmux rewraps them before
# the program hears of the new size.)
lines() {
  for program in "$1"; do
    t kill-server 2>/dev/null
    new_shell 100 30
    t send-keys -t "$session" "PS1='# '; clear; i=1; while [ \$i -le 5 ]; do echo shell 0\$i; i=\$((i + 1)); done; echo '\$ vantok $program'; '$vantok' $program; echo left" Enter
    case $program in
      "") wait_for "Terminal UI" ;;
      doctor) wait_for "Pattern:" ;;
      jellyfish) wait_frames 3 || fail "the aquarium never drew" ;;
    esac
    for size in 70x30 100x30 100x20 100x34; do
      resize "${size%x*}" "${size#*x}"
      wait_frames 2 || fail "${program:-launcher}: nothing drawn at $size"
    done
    t send-keys -t "$session" q
    wait_for_match "^left$"
    record=$(t capture-pane -p -t "$session" -S - -E - | sed 's/ *$//')
    want=$(printf 'shell 0%s\n' 1 2 3 4 5; echo "\$ vantok $program" | sed 's/ *$//')
    got=$(printf '%s\n' "$record" | grep -e '^shell 0[1-5]$' -e '^\$ vantok')
    [ "$got" = "$want" ] || { echo "FAIL: ${program:-launcher}: the shell's lines are not there once each"; printf '%s\n' "$record"; exit 1; }
    echo "${program:-launcher}: 100x30 -> 70x30 -> 100x30 -> 100x20 -> 100x34: the shell's lines once each"
  done
}

case $part in
  doctor | jellyfish | grid) "$part" ;;
  lines_launcher) lines "" ;;
  lines_doctor) lines doctor ;;
  lines_jellyfish) lines jellyfish ;;
  *) echo "unknown part: $part"; exit 2 ;;
esac
