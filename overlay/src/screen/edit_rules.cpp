/*
 * Chooses the rules by which edits are modelled for the terminal that reads the output. Tmux and
 * kitty have fixed sets whatever the conformance answer says; the rest take theirs from the level
 * in that answer. Fields a set does not name keep the defaults of `EditRules`.
 */
#include "vantok/overlay/edit_rules.hpp"

namespace vantok::overlay {
namespace {

// The level of an answer "6N;...\"p" (possibly with the CSI before it), 0
// for none.
unsigned conformance_level(std::string_view answer) {
  if (answer.starts_with("\x1b[")) answer.remove_prefix(2);
  // An answer starting "64;" gives level 4 and "62;" level 2, while "640" is refused because a
  // third character must end the number.
  if (answer.size() < 2 || answer[0] != '6' || answer[1] < '1' || answer[1] > '9') return 0;
  if (answer.size() > 2 && answer[2] != ';' && answer[2] != '"') return 0;
  return static_cast<unsigned>(answer[1] - '0');
}

}  // namespace

EditRules edit_rules(TerminalKind reading, std::string_view conformance) {
  switch (reading) {
    case TerminalKind::Tmux:
      return {.margins = false, .rectangles = false, .protection = false, .selective_erase = SelectiveErase::Ignored,
              .column_edits = false, .side_scrolls = false, .vt52 = false, .column_mode_clears = true,
              .wrap_outlives_edits = true, .margins_home_to_corner = true,
              .moves_stop_at_region = true, .line_edits_outside_region = true, .relative_moves = false,
              .forward_tab_sequence = false, .ascii_repeat_within_line = true, .zero_scrolls_down = true,
              .insert_keeps_unmoved = true};
    case TerminalKind::Kitty:
      return {.margins = false, .rectangles = false, .protection = false, .selective_erase = SelectiveErase::ErasesAll,
              .column_edits = false, .side_scrolls = false, .vt52 = false, .lone_regional_wide = true,
              .repeat_outlives_sequences = true, .zero_scrolls_up = false};
    case TerminalKind::Xterm:
    case TerminalKind::Unknown:
    case TerminalKind::Count: break;
  }
  const unsigned level = conformance_level(conformance);
  // An unreadable answer counts as level 4 or above. At level 2 the margins, rectangles and column
  // edits go, but protection and side scrolls stay.
  const bool vt420 = level == 0 || level >= 4;
  return {.margins = vt420, .rectangles = vt420, .protection = true,
          .selective_erase = SelectiveErase::SparesProtected, .column_edits = vt420, .side_scrolls = true,
          .vt52 = true, .column_mode = reading == TerminalKind::Xterm,
          .back_tab_keeps_wrap = reading == TerminalKind::Xterm};
}

}  // namespace vantok::overlay
