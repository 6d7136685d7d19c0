#include "vantok/overlay/resize_reading.hpp"

#include <string_view>

namespace vantok::overlay {

ResizeRules resize_rules(ResizeReading reading) {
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
    case ResizeReading::Tmux:
      return {.rewrap = true,
              .rewrap_alternate = false,
              .joins_empty_rows = false,
              .cursor_keeps_row = true,
              .pulls_history = true,
              .erase_scrolls_into_history = true,
              .keeps_pending_wrap = true,
              .keeps_region_on_width = true};
    case ResizeReading::Kitty:
      return {.rewrap = true,
              .rewrap_alternate = true,
              .joins_empty_rows = true,
              .splits_at_scrollback = true,
              .cursor_keeps_row = false,
              .pulls_history = false,
              .keeps_pending_wrap = false,
              .keeps_region_on_width = false,
              .blanks_from_prompt = true};
    case ResizeReading::Xterm: {
      ResizeRules rules = kKeepsEverything;
      rules.cuts_screen_cells = true;
      rules.alternate_keeps_pushed = true;
      rules.erase_keeps_scrollback = true;
      return rules;
    }
    case ResizeReading::Unknown: break;
  }
  return kKeepsEverything;
}

ResizeReading resize_reading_of(const render::ClusterWidths& widths,
                                const std::function<const char*(const char*)>& env) {
  using render::ClusterKind;
  // Only tmux joins the joiner sample into one wide cell; only kitty draws
  // the jamo vowel in a column of its own.
  const auto joiner = widths.measured(ClusterKind::Joiner);
  const auto jamo = widths.measured(ClusterKind::Jamo);
  if (joiner == 2) return ResizeReading::Tmux;
  if (jamo == 3) return ResizeReading::Kitty;
  if (joiner == 6 && jamo == 2) return ResizeReading::Xterm;
  const auto set = [&](const char* name) {
    const char* v = env(name);
    return v != nullptr && *v != '\0';
  };
  const auto term = [&] {
    const char* v = env("TERM");
    return std::string_view(v != nullptr ? v : "");
  }();
  if (set("TMUX")) return ResizeReading::Tmux;
  if (set("KITTY_WINDOW_ID") || term == "xterm-kitty") return ResizeReading::Kitty;
  if (set("XTERM_VERSION")) return ResizeReading::Xterm;
  return ResizeReading::Unknown;
}

}  // namespace vantok::overlay
