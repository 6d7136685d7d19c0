#!/bin/sh
# Runs one case of a cases file: a command line of the program, its exit
# status and output checked.
#
#   cli_expect.sh CASES NAME
#
# In CASES a line "[NAME]" starts a case; each line after it, up to the next
# case, is one of (TEXT is the rest of the line, spaces and quotes included):
#   status N             exit status N
#   stdout-file F        standard output equals file F (named beside CASES) exactly
#   stderr-file F        standard error equals file F exactly
#   stdout-has TEXT      standard output contains TEXT (a case may have several)
#   stderr-has TEXT      standard error contains TEXT
#   stdout-lines N       standard output has N lines
#   stdout-matches RE    some line of standard output matches the extended regular expression RE
#   stdout-empty, stderr-empty
#   in-temp              run in a fresh directory, removed afterwards
#   run LINE             a line of the command; the lines together are run by `sh -c`
# Blank lines and lines that start with # are skipped. The command finds the
# executable in $VANTOK and the cases' folder in $CLI_DIR.
#
# VANTOK_UPDATE_REFERENCES=1 rewrites the files of stdout-file and
# stderr-file with what the command wrote, instead of comparing: review the
# difference before committing it.
set -u
if [ $# -ne 2 ] || [ ! -r "$1" ]; then
  echo "FAIL: usage: cli_expect.sh CASES NAME"
  exit 1
fi
CLI_DIR=$(cd "$(dirname "$1")" && pwd)
export CLI_DIR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks="$work/checks" command="$work/command" out="$work/out" err="$work/err"

# The case's lines, comments and blanks left out.
awk -v want="[$2]" '
  /^\[/ { inside = ($0 == want); if (inside) found++; next }
  inside && $0 !~ /^#/ && $0 != "" { print }
  END { exit found == 1 ? 0 : 1 }' "$1" >"$checks.all" || {
  echo "FAIL: want exactly one case [$2] in $1"
  exit 1
}
in_temp=0
: >"$checks"
: >"$command"
while IFS= read -r line; do
  key=${line%% *}
  value=${line#"$key"}
  value=${value# }
  case "$key" in
    run) printf '%s\n' "$value" >>"$command" ;;
    in-temp) in_temp=1 ;;
    *) printf '%s\n%s\n' "$key" "$value" >>"$checks" ;;
  esac
done <"$checks.all"
# A case without checks could not fail, and one without a command tests nothing.
if [ ! -s "$checks" ] || [ ! -s "$command" ]; then
  echo "FAIL: case [$2] wants checks and a run line"
  exit 1
fi

if [ "$in_temp" -eq 1 ]; then
  mkdir "$work/dir"
  (cd "$work/dir" && sh -c "$(cat "$command")") >"$out" 2>"$err"
else
  sh -c "$(cat "$command")" >"$out" 2>"$err"
fi
status=$?
fail=0
report() { echo "FAIL: $*"; fail=1; }
# Compares a stream with its expected file, or rewrites the file.
same_file() { # stream-file expected-file what
  if cmp -s "$1" "$2"; then return; fi
  if [ "${VANTOK_UPDATE_REFERENCES:-}" = 1 ]; then
    cp "$1" "$2"
    echo "updated $2"
  else
    report "$3 differs from $2"
    diff "$2" "$1" | head -20
  fi
}
while IFS= read -r check && IFS= read -r value; do
  case "$check" in
    status) [ "$status" -eq "$value" ] || report "status $status, want $value" ;;
    stdout-file) same_file "$out" "$CLI_DIR/$value" stdout ;;
    stderr-file) same_file "$err" "$CLI_DIR/$value" stderr ;;
    stdout-has) grep -qF -- "$value" "$out" || report "stdout lacks: $value" ;;
    stderr-has) grep -qF -- "$value" "$err" || report "stderr lacks: $value" ;;
    stdout-matches) grep -qE -- "$value" "$out" || report "stdout matches no line: $value" ;;
    stdout-lines) [ "$(wc -l <"$out")" -eq "$value" ] || report "stdout has $(wc -l <"$out") lines, want $value" ;;
    stdout-empty) [ ! -s "$out" ] || report "stdout not empty" ;;
    stderr-empty) [ ! -s "$err" ] || report "stderr not empty" ;;
    *) report "unknown check $check" ;;
  esac
done <"$checks"
if [ "$fail" -ne 0 ]; then
  echo "--- command:"; cat "$command"
  echo "--- stdout:"; head -40 "$out"
  echo "--- stderr:"; head -20 "$err"
fi
exit "$fail"
