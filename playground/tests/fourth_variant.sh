#!/bin/sh
# A fourth variant name on a card stops the build of what keeps a table by
# variant (its preview scene, the HUD's idle lines) with a message that says
# what to add. For each card of three variants, the experience table is
# copied with one more variant (and its pulse line), and the file is compiled
# against the copy. (Against the table as it is, the build compiles them.)
#
#   fourth_variant.sh CXX SRC -IDIR...
set -u
cxx=$1
src=$2
shift 2
. "$(dirname "$0")/check_script.sh"
mkdir -p "$dir/program"

# table CARD: the experience table, the card of the experience named CARD
# with a fourth variant and pulse line; no CARD: unchanged.
table() {
  awk -v card="${1:-}" '
    /^    Experience\{/ { inside = 0 }
    card != "" && index($0, ".name = \"" card "\",") { inside = 1 }
    inside && /\.(variant_names|pulse_lines) = \{.*"\},$/ { sub(/"\},$/, "\", \"Fourth\"},") }
    { print }
  ' "$src/program/experience_table.hpp" >"$dir/program/experience_table.hpp"
}

# scene -IDIR...: compiles $scene_file against the table copy; its
# diagnostics on standard output.
scene() {
  "$cxx" -std=c++23 -fsyntax-only -I"$dir" "$@" "$src/launcher/$scene_file" 2>&1
}

# check CARD FILE MESSAGE -IDIR...: FILE (under src/launcher/) stops with
# MESSAGE once the card named CARD has a fourth variant.
check() {
  card=$1
  scene_file=$2
  message=$3
  shift 3
  table "$card"
  grep -q '"Fourth"' "$dir/program/experience_table.hpp" || { fail "no fourth variant written on the $card card"; return; }
  if out=$(scene "$@"); then
    fail "a fourth variant on the $card card compiles, and $scene_file reads past its tables"
  elif ! printf '%s\n' "$out" | grep -qF "$message"; then
    fail "a fourth variant on the $card card: $scene_file does not say \"$message\":"
    printf '%s\n' "$out" | grep error | head -10
  fi
}

# The copy leaves every other line as it is.
table
cmp -s "$src/program/experience_table.hpp" "$dir/program/experience_table.hpp" || fail "the table's copy differs"

check voxel scenes/voxel_scene.cpp "each variant of the voxel card needs an orbit in kOrbits" "$@"
check clockwork scenes/clockwork_scene.cpp "each variant of the clockwork card needs a form of the machine and a distance" "$@"
check desk scenes/desk_scene.cpp "each variant of the desk card needs a palette in kPalettes" "$@"
check hud scenes/hud_scene.cpp "each variant of the HUD card needs a row in kHudVariants" "$@"
check hud idle_lines.cpp "each variant of the HUD card needs an idle line in kHudIdle" "$@"
check pet scenes/pet_scene.cpp "each variant of the pet card needs a row in kPetVariants" "$@"
check jellyfish scenes/jellyfish_scene.cpp "each variant of the jellyfish card needs a grade and a ring colour" "$@"

[ "$failed" = 0 ] && echo "fourth variant: every scene says what to add"
exit "$failed"
