#!/usr/bin/env bash
# fuzz/run.sh BUILD SECONDS [NAME...]: runs the harnesses named (every one
# built in BUILD when none is) for SECONDS each, FUZZ_JOBS of them at once
# (default 1). New inputs go to BUILD/corpus/<name>; with FUZZ_MERGE=1 those
# that reach something the saved corpus does not are merged into
# fuzz/corpus/<name> afterwards. A failing input is saved into
# fuzz/corpus/<name> as crash-*, where the corpus replay of `make test` keeps
# it as a regression case. Fails when any harness found one.
set -uo pipefail
build=$1
seconds=$2
shift 2
jobs=${FUZZ_JOBS:-1}
merge=${FUZZ_MERGE:-0}
source_dir=$(cd "$(dirname "$0")" && pwd)

harnesses=()
if [ $# -gt 0 ]; then
  for name in "$@"; do harnesses+=("$build/fuzz/fuzz_$name"); done
else
  for harness in "$build"/fuzz/fuzz_*; do harnesses+=("$harness"); done
fi

# One harness: its log is BUILD/corpus/<name>.log, its status BUILD/corpus/<name>.status.
run_one() {
  local harness=$1 name=${1##*/fuzz_}
  local work="$build/corpus/$name"
  mkdir -p "$work"
  "$harness" -max_total_time="$seconds" -use_value_profile=1 -print_final_stats=1 \
    -artifact_prefix="$source_dir/corpus/$name/crash-" "$work" "$source_dir/corpus/$name" >"$work.out" 2>"$work.log"
  echo $? >"$work.status"
}

# The last status line (inputs, features, corpus) and the final counts.
summary() {
  local name=$1 work="$build/corpus/$1"
  local last execs
  last=$(grep -E '^#[0-9]+' "$work.log" | tail -1)
  execs=$(grep -E '^stat::number_of_executed_units' "$work.log" | awk '{print $2}')
  echo "$name: execs ${execs:-?}; $(echo "$last" | grep -oE '(cov|ft|corp): [^ ]+' | tr '\n' ' ')"
  grep -E '^stat::(new_units_added|peak_rss_mb)' "$work.log"
}

status=0
running=0
for harness in "${harnesses[@]}"; do
  [ -x "$harness" ] || { echo "no harness $harness" >&2; status=1; continue; }
  echo "== ${harness##*/fuzz_} (${seconds}s)"
  run_one "$harness" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

for harness in "${harnesses[@]}"; do
  [ -x "$harness" ] || continue
  name=${harness##*/fuzz_}
  work="$build/corpus/$name"
  if [ "$(cat "$work.status" 2>/dev/null)" != 0 ]; then
    status=1
    echo "== $name FAILED"
    tail -40 "$work.log"
    continue
  fi
  summary "$name"
  if [ "$merge" = 1 ]; then
    "$harness" -merge=1 -use_value_profile=1 "$source_dir/corpus/$name" "$work" >/dev/null 2>"$work.merge.log" ||
      { status=1; echo "== $name: merge failed, see $work.merge.log"; }
  fi
done
exit $status
