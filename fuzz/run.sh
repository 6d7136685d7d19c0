#!/usr/bin/env bash
# fuzz/run.sh BUILD SECONDS: runs every harness built in BUILD for SECONDS.
# New inputs go to BUILD/corpus/<name>; a failing input is saved into
# fuzz/corpus/<name> as crash-*, where the corpus replay of `make test`
# keeps it as a regression case. Fails when any harness found one.
set -uo pipefail
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
status=0
for harness in "$build"/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== $name (${seconds}s)"
  if ! "$harness" -max_total_time="$seconds" -use_value_profile=1 -print_final_stats=1 \
      -artifact_prefix="$source_dir/corpus/$name/crash-" "$work" "$source_dir/corpus/$name" 2>"$work.log"; then
    status=1
    tail -40 "$work.log"
  else
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$work.log"
  fi
done
exit $status
