#!/bin/sh
# One more card in the experience table keeps every card reachable in the
# launcher: its layouts follow the card count. The check of every window size
# (card_layouts_check.cpp) is built with the launcher's layout against the
# table as it is, and against a copy with its last row repeated under a new
# name.
#
#   ninth_card.sh CXX SRC TESTS -IDIR...
set -u
cxx=$1
src=$2
tests=$3
shift 3
. "$(dirname "$0")/check_script.sh"
mkdir -p "$dir/program"

# check TABLE_DIR CARDS -IDIR...: builds and runs the check with the table of
# TABLE_DIR first on the include path.
check() {
  table_dir=$1
  cards=$2
  shift 2
  if ! "$cxx" -std=c++23 -O1 -I"$table_dir" "$@" "$tests/card_layouts_check.cpp" "$src/launcher/layout.cpp" \
      -o "$dir/check" >"$dir/build.log" 2>&1; then
    fail "the check does not build with $cards cards:"
    grep error "$dir/build.log" | head -10
    return
  fi
  "$dir/check" "$cards" || failed=1
}

# The copy: the table's last row once more, named "ninth".
awk '
  { line[NR] = $0 }
  /^    Experience\{/ && !end { last = NR }
  /^\};/ && !end { end = NR }
  END {
    for (i = 1; i < end; i++) print line[i]
    for (i = last; i < end; i++) {
      l = line[i]
      if (l ~ /^        \.name = "/) l = "        .name = \"ninth\","
      if (l ~ /^        \.alias = "/) continue
      print l
    }
    for (i = end; i <= NR; i++) print line[i]
  }
' "$src/program/experience_table.hpp" >"$dir/program/experience_table.hpp"

cards=$(grep -c '^        \.card = launcher::Card{' "$src/program/experience_table.hpp")
grep -q '\.name = "ninth",' "$dir/program/experience_table.hpp" || fail "no card added to the table's copy"
check "$src" "$cards" "$@"
# A digit key selects each card: nine at most.
[ "$cards" -lt 9 ] && check "$dir" "$((cards + 1))" "$@"
exit "$failed"
