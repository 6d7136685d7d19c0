# Sourced by the tmux tests after they set $session: a private tmux server,
# a scratch directory $dir, and waiting for text on the session's screen.
sock="vantok-$session-$$"
# What this script starts (the server and what runs in its panes) carries a
# mark; a reaper kills what still carries it once the script has ended, also
# when a time-out killed the script and the EXIT trap never ran.
VANTOK_TEST_OWNER="$$.$(date +%s%N)"
export VANTOK_TEST_OWNER
env -u VANTOK_TEST_OWNER setsid -f "$(dirname "$0")/../../test_support/scripts/reaper.sh" $$ "$VANTOK_TEST_OWNER" \
  </dev/null >/dev/null 2>&1
dir=$(mktemp -d)
t() {
  if [ "$1" = kill-server ]; then
    # A new server on this socket must not meet the old one still exiting
    # ("server exited unexpectedly"): wait until it is gone.
    pid=$(tmux -L "$sock" display-message -p '#{pid}' 2>/dev/null)
    tmux -L "$sock" kill-server 2>/dev/null
    i=0
    while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    return 0
  fi
  tmux -L "$sock" "$@"
}
cleanup() { t kill-server 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT

# The session's pane at COLUMNS x ROWS: a plain shell in a clean environment.
new_shell() {
  t -f /dev/null new-session -d -s "$session" -x "$1" -y "$2" "env -i VANTOK_TEST_OWNER=$VANTOK_TEST_OWNER PATH=/usr/bin:/bin TERM=xterm-256color COLORTERM=truecolor sh"
}
# Types COMMAND into the shell between two snapshots of the terminal modes,
# $dir/before and $dir/after (see modes_restored), with its status shown as
# the line "status=N".
run_recorded() {
  rm -f "$dir/before" "$dir/after"
  t send-keys -t "$session" "stty -g > $dir/before; $1; echo \"status=\$?\"; stty -g > $dir/after" Enter
}

# The session's screen into $dir/screen. A screen that cannot be read (the
# session or its server is gone) fails the test: a check that the screen
# lacks something would pass on it.
capture() {
  t capture-pane -p -t "$session" >"$dir/screen" 2>&1 || { echo "FAIL: no screen to read: $(cat "$dir/screen")"; exit 1; }
}

# Waits (up to about a minute, for slow sanitizer builds) until the screen shows TEXT.
wait_for() { wait_screen -F "$1" "showed"; }
# The same until a line matches the extended regular expression PATTERN.
wait_for_match() { wait_screen -E "$1" "matched"; }

# wait_screen GREP-FLAG TEXT VERB: polls the screen with `grep GREP-FLAG`.
wait_screen() {
  i=0
  while [ $i -lt 600 ]; do
    if t capture-pane -p -t "$session" | grep -q "$1" -- "$2"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "FAIL: screen never $3: $2"
  t capture-pane -p -t "$session"
  exit 1
}

# Waits (up to 15 s) until the screen no longer shows TEXT.
wait_gone() {
  i=0
  while capture; grep -qF -- "$1" "$dir/screen"; do
    i=$((i + 1))
    [ $i -lt 150 ] || { echo "FAIL: ${2:-the screen still showed: $1}"; cat "$dir/screen"; exit 1; }
    sleep 0.1
  done
}
# Waits (up to 20 s) until the screen, or with TEXT where TEXT starts, holds
# still for 0.2 s, as after an entrance animation. TEXT not on the screen is
# not still.
wait_still() {
  i=0
  still_view "$@"
  mv "$dir/view" "$dir/still"
  until sleep 0.2; still_view "$@"; [ -s "$dir/view" ] && cmp -s "$dir/view" "$dir/still"; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "FAIL: the screen never held still${1:+ around $1}"; cat "$dir/screen"; exit 1; }
    mv "$dir/view" "$dir/still"
  done
}
# Waits (up to 15 s) until an animation on the screen has drawn N more
# frames: its colours and text changed N times. False if it stopped.
wait_frames() {
  i=0 n=$1
  t capture-pane -e -p -t "$session" >"$dir/frame"
  while [ "$n" -gt 0 ]; do
    i=$((i + 1))
    [ $i -lt 300 ] || return 1
    sleep 0.05
    t capture-pane -e -p -t "$session" >"$dir/next"
    cmp -s "$dir/next" "$dir/frame" || n=$((n - 1))
    mv "$dir/next" "$dir/frame"
  done
}
# The screen, or where TEXT starts on it, into $dir/view.
still_view() {
  capture
  if [ $# -gt 0 ]; then locate_in "$dir/screen" "$1" >"$dir/view"; else cp "$dir/screen" "$dir/view"; fi
}

# The terminal modes saved in $dir/before and $dir/after are the same.
modes_restored() {
  i=0
  while [ ! -s "$dir/after" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  cmp -s "$dir/before" "$dir/after" || { echo "FAIL: terminal modes changed"; cat "$dir/before" "$dir/after"; exit 1; }
}

# Where TEXT starts on the session's screen, as "column row" counted from 0.
locate() { capture && locate_in "$dir/screen" "$1"; }
# The same in the screen saved in FILE.
locate_in() {
  NEEDLE="$2" perl -CSD -ne 'BEGIN { $n = $ENV{NEEDLE}; utf8::decode($n) } my $i = index($_, $n); if ($i >= 0) { print $i, " ", $. - 1, "\n"; exit }' "$1"
}
# Sends an SGR 1006 mouse report: sgr BUTTON COLUMN ROW FINAL (M press/drag, m release).
sgr() {
  t send-keys -t "$session" -H $(printf '\033[<%d;%d;%d%s' "$1" $(($2 + 1)) $(($3 + 1)) "$4" | od -An -tx1)
}
