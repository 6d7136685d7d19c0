#pragma once
// The Quick tab's one-click lines, in the order shown.

#include <array>
#include <string_view>

namespace vantok::playground::hud {

struct QuickMacro {
  std::string_view name;
  std::string_view label;
  std::string_view text;
};

// "yes" answers a prompt, so it must not clear the line first; the commands
// begin with end of line and kill line so that half-typed text is not run
// with them.
inline constexpr std::array<QuickMacro, 5> kQuickMacros = {{
    {"yes", "» yes, continue", "yes, continue\r"},
    {"status", "git status -sb", "\x05\x15git status -sb\r"},
    {"diff", "git diff --stat", "\x05\x15git diff --stat\r"},
    {"ls", "ls -la", "\x05\x15ls -la\r"},
    {"clear", "clear screen", "\x05\x15" "clear\r"},
}};

}  // namespace vantok::playground::hud
