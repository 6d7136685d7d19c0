#!/bin/sh
# leftovers.sh VANTOK: run by ctest after every other test. Passes when no
# process that a test started is still running: none carrying the mark of a
# test that has ended (test_support/scripts/reaper.sh kills those within a
# second), and none running this build's VANTOK. What is left is killed, and
# named, so that the next run starts on a quiet machine.
set -u
vantok=$(readlink -f "$1")

# Running: neither gone nor a zombie.
alive() { grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$1/status"; }
# Running processes whose mark names an owner that has ended, and this
# build's executables; "PID COMMAND" a line.
left() {
  {
    for environ in $(grep -lz '^VANTOK_TEST_OWNER=' /proc/[0-9]*/environ 2>/dev/null); do
      pid=${environ#/proc/}; pid=${pid%/environ}
      mark=$(tr '\0' '\n' <"$environ" 2>/dev/null | sed -n 's/^VANTOK_TEST_OWNER=//p')
      [ -n "$mark" ] && ! alive "${mark%%.*}" && alive "$pid" && echo "$pid"
    done
    for exe in $(find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$vantok" 2>/dev/null); do
      pid=${exe#/proc/}; pid=${pid%/exe}
      alive "$pid" && echo "$pid"
    done
  } | sort -u | while read -r pid; do
    [ "$pid" = $$ ] || echo "$pid $( { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-160)"
  done
}

# The reapers of the last tests may still be at work.
i=0
while [ -n "$(left)" ] && [ $i -lt 30 ]; do sleep 0.5; i=$((i + 1)); done
found=$(left)
[ -z "$found" ] && { echo "no test process left running"; exit 0; }
echo "FAIL: test processes left running (now killed):"
echo "$found"
# shellcheck disable=SC2046
kill -KILL $(echo "$found" | cut -d' ' -f1) 2>/dev/null
exit 1
