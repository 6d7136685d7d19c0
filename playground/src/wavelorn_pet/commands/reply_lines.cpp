/*
 * Checks the strings of a pack and formats command lists for messages. validate_reply_lines stops
 * at the first bad line and yields one message for the whole list, whichever rule failed;
 * is_command_pattern is a single pass that tracks whether a word is due.
 */
#include "wavelorn_pet/commands/reply_lines.hpp"

#include <unordered_set>

#include "vantok/render/text.hpp"
#include "wavelorn_pet/commands/pack_messages.hpp"
#include "common/white_space.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

bool has_control_character(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto [c, n] = render::text::decode(line.substr(i));
    i += n;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

bool is_pattern_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("+-./:=@_").find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> validate_reply_lines(std::string_view name, std::span<const std::string> lines,
                                                bool chinese) {
  std::unordered_set<std::string_view> seen;
  bool ok = !lines.empty();
  for (const std::string& line : lines) {
    if (!ok) break;
    // The insert comes last and doubles as the duplicate test: `second` is false when an equal
    // line was stored before. The set holds views into `lines`, which outlives it.
    ok = !trim_white_space(line).empty() && !has_control_character(line) && seen.insert(line).second;
  }
  if (ok) return std::nullopt;
  return pack_messages::bad_reply_lines(name, chinese);
}

bool is_command_pattern(std::string_view pattern) {
  bool word_start = true;
  for (const char c : pattern) {
    if (c == ' ') {
      // A space is refused where a word should begin, which catches a leading or doubled space;
      // the final return catches a trailing space and the empty pattern.
      if (word_start) return false;
      word_start = true;
    } else if (is_pattern_char(c)) {
      word_start = false;
    } else {
      return false;
    }
  }
  return !word_start;
}

std::string commands_display(std::span<const std::string> commands) {
  std::string out = "[";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) out += ", ";
    out += render::text::escape_debug(commands[i]);
  }
  out += ']';
  return out;
}

}  // namespace vantok::playground::wavelorn_pet
