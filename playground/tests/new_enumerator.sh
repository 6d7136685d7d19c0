#!/bin/sh
# One more value in an enumeration whose tables are kept by its count stops
# the build of each file that keeps such a table, with a message that says
# what to add. For each case, the enumeration's header is copied with a new
# value before its `Count`, and the file is compiled against the copy. (Against
# the headers as they are, the build compiles them.)
#
#   new_enumerator.sh CXX ROOT -IDIR...
set -u
cxx=$1
root=$2
shift 2
. "$(dirname "$0")/check_script.sh"

# check INCLUDE_ROOT HEADER ENUM FILE MESSAGE -IDIR...: HEADER (included as
# HEADER from ROOT/INCLUDE_ROOT) with one more value in ENUM; FILE (under
# ROOT) stops with MESSAGE.
check() {
  include_root=$1
  header=$2
  enum=$3
  file=$4
  message=$5
  shift 5
  rm -rf "$dir/include"
  mkdir -p "$dir/include/$(dirname "$header")"
  awk -v enum="$enum" '
    index($0, "enum class " enum " ") || index($0, "enum class " enum "{") { inside = 1 }
    inside && match($0, /(^|[^A-Za-z0-9_])Count([^A-Za-z0-9_]|$)/) {
      at = RSTART + index(substr($0, RSTART), "Count") - 1
      $0 = substr($0, 1, at - 1) "Added, " substr($0, at)
      inside = 0
      added = 1
    }
    { print }
    END { exit added ? 0 : 1 }
  ' "$root/$include_root/$header" >"$dir/include/$header" || { fail "no value added to $enum in $header"; return; }
  # The library's own sources: its private headers.
  if out=$("$cxx" -std=c++23 -fsyntax-only -I"$dir/include" "$@" -I"$root/${file%%/src/*}/src" "$root/$file" 2>&1); then
    fail "a new $enum compiles, and $file keeps a table without its row"
  elif ! printf '%s\n' "$out" | grep -qF "$message"; then
    fail "a new $enum: $file does not say \"$message\":"
    printf '%s\n' "$out" | grep error | head -10
  fi
}

check render/include vantok/render/cluster_widths.hpp ClusterKind render/src/text/cluster_widths.cpp \
  "each cluster kind needs a sample in kClusterSamples" "$@"
check render/include vantok/render/style.hpp Attribute render/src/style.cpp "an attribute needs its name" "$@"
check render/include vantok/render/style.hpp Attribute render/src/render/cell_output.cpp \
  "an attribute needs its SGR parameter" "$@"
check render/include vantok/render/terminal_guard.hpp GuardedMode render/src/event_loop/terminal_guard.cpp \
  "static assertion failed" "$@"
check tui/include vantok/tui/theme.hpp PaletteStyle tui/src/theme/theme.cpp \
  "each palette style needs a row in kRows" "$@"
check tui/include vantok/tui/effect.hpp EffectPreset tui/src/theme/theme.cpp \
  "each effect preset needs an effect in standard_presets" "$@"
check playground/src voxel/block.hpp Block playground/src/voxel/block.cpp "each block kind needs a row in kInfo" "$@"
check playground/src hud/options.hpp HudTab playground/src/program/command_line.cpp "each HUD tab needs its row in kHudTabs" "$@"
check playground/src hud/options.hpp HudAnchor playground/src/program/command_line.cpp \
  "each HUD anchor needs its row in kHudAnchors" "$@"
check playground/src wavelorn_pet/options.hpp PetFeature playground/src/program/command_line.cpp \
  "each pet feature needs its row in kPetFeatures" "$@"
check playground/src wavelorn_pet/options.hpp Language playground/src/program/command_line.cpp \
  "each language needs its row in kLanguages" "$@"

[ "$failed" = 0 ] && echo "new enumerator: every table says what to add"
exit "$failed"
