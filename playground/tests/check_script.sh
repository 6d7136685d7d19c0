# What the check scripts share, sourced once they have read their arguments:
# a scratch folder, $dir, removed when the script ends, and `fail`, which
# says what failed and lets the script go on to its other checks; the
# script ends with `exit "$failed"`.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
