#!/bin/sh
# Runs one command line of the program and checks its exit status and output.
#
#   cli_expect.sh [checks...] -- COMMAND
#
# COMMAND is run by `sh -c` with $VANTOK naming the executable. Checks:
#   --status N            exit status N
#   --stdout-file F       standard output equals file F exactly
#   --stderr-file F       standard error equals file F exactly
#   --stdout-has TEXT     standard output contains TEXT (repeatable)
#   --stderr-has TEXT     standard error contains TEXT (repeatable)
#   --stdout-lines N      standard output has N lines
#   --stdout-matches RE   some line of standard output matches the extended regular expression RE
#   --stdout-empty, --stderr-empty
set -u
out=$(mktemp) err=$(mktemp) want=$(mktemp)
trap 'rm -f "$out" "$err" "$want"' EXIT
checks_file=$(mktemp)
trap 'rm -f "$out" "$err" "$want" "$checks_file"' EXIT
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  printf '%s\n%s\n' "$1" "${2:-}" >>"$checks_file"
  case "$1" in --stdout-empty|--stderr-empty) shift ;; *) shift 2 ;; esac
done
# A command line cut in pieces on its way here (CMake splits arguments at
# semicolons) would run only its first piece, and a case without checks
# could not fail: refuse both.
if [ $# -ne 2 ] || [ "$1" != "--" ] || [ ! -s "$checks_file" ]; then
  echo "FAIL: want checks, then --, then one command line; after the checks came:"
  printf '  [%s]\n' "$@"
  exit 1
fi
shift
sh -c "$1" >"$out" 2>"$err"
status=$?
fail=0
report() { echo "FAIL: $*"; fail=1; }
while IFS= read -r check && IFS= read -r value; do
  case "$check" in
    --status) [ "$status" -eq "$value" ] || report "status $status, want $value" ;;
    --stdout-file) cmp -s "$out" "$value" || { report "stdout differs from $value"; diff "$value" "$out" | head -20; } ;;
    --stderr-file) cmp -s "$err" "$value" || { report "stderr differs from $value"; diff "$value" "$err" | head -20; } ;;
    --stdout-has) grep -qF -- "$value" "$out" || report "stdout lacks: $value" ;;
    --stderr-has) grep -qF -- "$value" "$err" || report "stderr lacks: $value" ;;
    --stdout-matches) grep -qE -- "$value" "$out" || report "stdout matches no line: $value" ;;
    --stdout-lines) [ "$(wc -l <"$out")" -eq "$value" ] || report "stdout has $(wc -l <"$out") lines, want $value" ;;
    --stdout-empty) [ ! -s "$out" ] || report "stdout not empty" ;;
    --stderr-empty) [ ! -s "$err" ] || report "stderr not empty" ;;
    *) report "unknown check $check" ;;
  esac
done <"$checks_file"
if [ "$fail" -ne 0 ]; then
  echo "--- command: $1"
  echo "--- stdout:"; head -40 "$out"
  echo "--- stderr:"; head -20 "$err"
fi
exit "$fail"
