#!/bin/sh
# The launcher in a real terminal emulator (tmux): where the screen puts its
# parts, keys changing selection, variant, command pill and mode badge,
# quitting with the last frame left above the prompt, launching children
# and passing their status on, and the viewport at other pane sizes. The
# terminal modes are compared before and after every run.
#
#   launcher_tmux.sh VANTOK
set -u
vantok=$1
session=launcher
. "$(dirname "$0")/tmux_session.sh"

screen() { t capture-pane -p -t launcher; }
row() { screen | sed -n "$(($1 + 1))p"; }
fail() { echo "FAIL: $1"; screen; exit 1; }
# Waits (up to 15 s) until row N shows TEXT: a capture can land while a
# frame is still being drawn, with its top rows new and the rest not yet.
expect_row() {
  i=0
  until row "$1" | grep -qF -- "$2"; do
    i=$((i + 1))
    [ $i -lt 150 ] || fail "row $1 lacks '$2'"
    sleep 0.1
  done
}

# start COLUMNS ROWS: a fresh pane running the launcher, modes saved first.
# Each pane gets a server of its own: a new server on a socket whose old
# server is still exiting can fail to start.
runs=0
socket_dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
stop() { t kill-server 2>/dev/null; rm -f "$socket_dir/$sock"; }
trap 'stop; rm -rf "$dir"' EXIT
start() {
  stop
  runs=$((runs + 1))
  sock="vantok-launcher-$$-$runs"
  new_shell "$1" "$2"
  run_recorded "clear; '$vantok'"
}

# A 100 x 24 pane: header, list, panel and footer in their rows.
start 100 24
wait_for "VANTOK PLAYGROUND"
expect_row 0 "VANTOK PLAYGROUND"
expect_row 0 "✦ AUTO-TOUR"
expect_row 1 "\$ vantok voxel"
expect_row 3 "EXPERIENCES"
expect_row 3 "╭─ ▣ Voxel Sandbox · Daylight Meadow"
expect_row 5 "▌ 1 ▣ Voxel Sandbox"
expect_row 19 "8 ✦ Terminal Doct"
expect_row 23 "Enter  Launch"
[ "$(row 3 | cut -c1-40 | grep -c '╭')" -eq 1 ] || fail "panel frame not at column 35"

# Digits, arrows and "a".
t send-keys -t launcher 3
wait_for "\$ vantok desk"
expect_row 0 "● INTERACTIVE"
t send-keys -t launcher Right
wait_for "\$ vantok desk --page motion"
wait_for "◂ Motion Lab · Dusk ▸"
t send-keys -t launcher Down
wait_for "\$ vantok hud"
t send-keys -t launcher a
wait_for "✦ AUTO-TOUR"
t send-keys -t launcher q
wait_for_match "^status=0$"
modes_restored
# The frame stays; its top rows scrolled up for the status line.
screen | grep -qF "EXPERIENCES" || fail "the last frame did not stay"
echo "layout, keys and q: ok"

# Ctrl+C quits as well.
start 100 24
wait_for "VANTOK PLAYGROUND"
t send-keys -t launcher C-c
wait_for_match "^status=0$"
modes_restored
echo "ctrl+c: ok"

# Launching the doctor: its lab replaces the launcher; quitting it ends with 0.
start 100 24
wait_for "VANTOK PLAYGROUND"
t send-keys -t launcher 8
wait_for "\$ vantok doctor"
t send-keys -t launcher Enter
wait_gone "VANTOK PLAYGROUND" "the launcher did not give way to the doctor"
wait_for "VANTOK DOCTOR"
t send-keys -t launcher q
wait_for_match "^status=0$"
modes_restored
echo "doctor launched and quit: ok"

# The pet needs graphics tmux does not have: its status 1 is the launcher's.
start 100 24
wait_for "VANTOK PLAYGROUND"
t send-keys -t launcher 5
wait_for "\$ vantok pet"
t send-keys -t launcher Enter
wait_for_match "^status=1$"
modes_restored
echo "pet status passed on: ok"

# A 100 x 30 pane still starts with a 24-row viewport.
start 100 30
wait_for "VANTOK PLAYGROUND"
wait_for "Enter  Launch"
expect_row 23 "Enter  Launch"
capture
[ "$(wc -l <"$dir/screen")" -eq 30 ] && [ -z "$(sed -n 25p "$dir/screen")" ] || fail "row 24 is not empty"
t send-keys -t launcher q
wait_for_match "^status=0$"
modes_restored
echo "30-row pane: ok"

# Compact and tiny.
start 60 12
wait_for "1 ▣ Voxel"
expect_row 2 "1 ▣ Voxel"
expect_row 11 "Switch"
t send-keys -t launcher q
wait_for_match "^status=0$"
modes_restored
start 9 30
wait_for "vantok"
expect_row 0 "vantok"
t send-keys -t launcher q
wait_for_match "^status=0$"
modes_restored
echo "compact and tiny: ok"
