#!/bin/sh
# The desk's pointer and autosave in tmux at 120 × 44: an SGR press, drag and
# release on the "Spatial lens" title moves the window by the drag; F5 puts
# the windows away; SIGTERM ends the run with the terminal modes as they were.
#
#   desk_pointer_tmux.sh VANTOK
set -u
vantok=$1
session=deskptr
. "$(dirname "$0")/tmux_session.sh"

new_shell 120 44
run_recorded "echo \$\$ > $dir/shell; '$vantok' desk"
wait_for "Spatial lens"
wait_still "Spatial lens"  # the windows' entrance settles before the press
set -- $(locate "Spatial lens")
x=$1 y=$2
sgr 0 "$x" "$y" M
sgr 32 $((x + 6)) $((y + 3)) M
sgr 0 $((x + 6)) $((y + 3)) m
i=0
while [ "$(locate "Spatial lens")" != "$((x + 6)) $((y + 3))" ]; do
  i=$((i + 1))
  [ $i -lt 150 ] || { echo "FAIL: the lens did not follow the drag from $x $y"; t capture-pane -p -t deskptr; exit 1; }
  sleep 0.1
done

# F5 puts the windows away, so they cover nothing of the notebook.
t send-keys -t deskptr F5
wait_gone "Spatial lens" "F5 left the windows up"
pid=$(pgrep -P "$(t display -p -t deskptr '#{pane_pid}')" -x vantok)
[ -n "$pid" ] || { echo "FAIL: no desk process"; exit 1; }
kill -TERM "$pid"
wait_for "status="
modes_restored
echo "desk pointer in tmux: ok"
