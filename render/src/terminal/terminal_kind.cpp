#include "vantok/render/terminal_kind.hpp"

#include <cstdlib>
#include <string_view>

namespace vantok::render {

TerminalKind terminal_kind_of(const ClusterWidths& widths, const std::function<const char*(const char*)>& env) {
  // Only tmux joins the joiner sample into one wide cell; only kitty draws
  // the jamo vowel in a column of its own.
  const auto joiner = widths.measured(ClusterKind::Joiner);
  const auto jamo = widths.measured(ClusterKind::Jamo);
  if (joiner == 2) return TerminalKind::Tmux;
  if (jamo == 3) return TerminalKind::Kitty;
  if (joiner == 6 && jamo == 2) return TerminalKind::Xterm;
  const auto set = [&](const char* name) {
    const char* v = env(name);
    return v != nullptr && *v != '\0';
  };
  const auto term = [&] {
    const char* v = env("TERM");
    return std::string_view(v != nullptr ? v : "");
  }();
  // tmux first: a tmux started in kitty or xterm passes their variables on.
  if (set("TMUX")) return TerminalKind::Tmux;
  if (set("KITTY_WINDOW_ID") || term == "xterm-kitty") return TerminalKind::Kitty;
  if (set("XTERM_VERSION")) return TerminalKind::Xterm;
  return TerminalKind::Unknown;
}

TerminalKind terminal_kind_of_environment() {
  return terminal_kind_of(ClusterWidths{}, [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace vantok::render
