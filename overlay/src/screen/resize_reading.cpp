/*
 * Maps a kind of terminal to the rules the screen model follows when the window changes size: a
 * stateless lookup whose result Screen holds by value.
 */
#include "vantok/overlay/resize_reading.hpp"


namespace vantok::overlay {

ResizeRules resize_rules(TerminalKind reading) {
  // Nothing re-wrapped and nothing dropped: what a narrower window hides, a
  // wider one shows again.
  constexpr ResizeRules kKeepsEverything{.rewrap = false,
                                         .rewrap_alternate = false,
                                         .joins_empty_rows = false,
                                         .cursor_keeps_row = false,
                                         .pulls_history = true,
                                         .keeps_pending_wrap = true,
                                         .keeps_region_on_width = false};
  switch (reading) {
    case TerminalKind::Tmux:
      // Fields left out of the braces take their default from ResizeRules. With
      // region_scrolls_into_history set, Screen::region_scrolls_off() holds even for a region
      // whose top is row 3; without it, only top row 0 qualifies.
      return {.rewrap = true,
              .rewrap_alternate = false,
              .joins_empty_rows = false,
              .cursor_keeps_row = true,
              .pulls_history = true,
              .erase_scrolls_into_history = true,
              .region_scrolls_into_history = true,
              .keeps_pending_wrap = true,
              .keeps_region_on_width = true};
    case TerminalKind::Kitty:
      // The prompt rule is asked of render instead of written out, so the two cannot disagree.
      return {.rewrap = true,
              .rewrap_alternate = true,
              .joins_empty_rows = true,
              .splits_at_scrollback = true,
              .cursor_keeps_row = false,
              .pulls_history = false,
              .keeps_pending_wrap = false,
              .keeps_region_on_width = false,
              .blanks_from_prompt = render::blanks_from_prompt_mark(reading)};
    case TerminalKind::Xterm: {
      // A copy, since the shared set is constant; only the differences from it follow.
      ResizeRules rules = kKeepsEverything;
      rules.cuts_screen_cells = true;
      rules.alternate_keeps_pushed = true;
      rules.hidden_primary_follows_active = true;
      rules.erase_keeps_scrollback = true;
      return rules;
    }
    // Listed without a default label, so compilers that check enum switches can flag a kind added
    // later.
    case TerminalKind::Unknown:
    case TerminalKind::Count: break;
  }
  return kKeepsEverything;
}

}  // namespace vantok::overlay
