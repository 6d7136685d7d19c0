#!/bin/sh
# reaper.sh OWNER MARK: waits until the process OWNER has ended, however it
# ended (a time-out's SIGKILL runs no clean-up of its own), then kills every
# process that still carries VANTOK_TEST_OWNER=MARK in its environment: the
# servers, terminals and programs OWNER started, daemons among them, which
# ctest's kill of the test's process tree does not reach.
#
# Started detached (setsid -f) and without the mark itself.
owner=$1 mark=$2
# Ended: gone, or a zombie that nobody has reaped yet.
alive() { grep -qs '^State:[[:space:]]*[^Z[:space:]]' "/proc/$1/status"; }
while alive "$owner"; do sleep 0.5; done
round=0
while [ $round -lt 10 ]; do
  pids=$(grep -lzxF -e "VANTOK_TEST_OWNER=$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
  [ -z "$pids" ] && exit 0
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null
  sleep 0.1
  round=$((round + 1))
done
