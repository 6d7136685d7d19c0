/*
 * The final byte picks the form the parameters must have to count as a reply; other final bytes
 * and other forms give false. The checks look at characters alone, with no memory of which queries
 * were sent.
 */
#include "wavelorn_pet/commands/terminal_reply.hpp"

#include <algorithm>

namespace vantok::playground::wavelorn_pet {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool digits_and_semicolons(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_digit(c) || c == ';'; });
}
bool some_digits_and_semicolons(std::string_view s) { return !s.empty() && digits_and_semicolons(s); }
std::string_view without_question_mark(std::string_view s) { return s.starts_with('?') ? s.substr(1) : s; }

// "digits;digits", each part non-empty.
bool number_pair(std::string_view s) {
  const std::size_t semicolon = s.find(';');
  if (semicolon == std::string_view::npos) return false;
  const std::string_view a = s.substr(0, semicolon), b = s.substr(semicolon + 1);
  const auto all_digits = [](std::string_view p) { return !p.empty() && std::all_of(p.begin(), p.end(), is_digit); };
  return all_digits(a) && all_digits(b);
}

}  // namespace

bool is_terminal_reply(std::uint8_t final_byte, std::string_view p) {
  switch (final_byte) {
    case 'I': case 'O': return p.empty();
    case 'R': return number_pair(without_question_mark(p));
    // For 'u' the '?' tells a reply from a key: `ESC [ ?1u` matches, while `ESC [ 97;5u`, a key
    // press in the same encoding, doesn't.
    case 'S': case 'u': return p.starts_with('?') && some_digits_and_semicolons(p.substr(1));
    // The digits may be absent here: ">" alone passes.
    case 'c': return !p.empty() && (p[0] == '=' || p[0] == '>' || p[0] == '?') && digits_and_semicolons(p.substr(1));
    case 'n': return some_digits_and_semicolons(without_question_mark(p));
    case 't': return p.find(';') != std::string_view::npos && digits_and_semicolons(p);
    case 'y': {
      const std::string_view q = without_question_mark(p);
      // For "?25;1$" the question mark and the '$' come off and "25;1" passes as a number pair.
      return q.ends_with('$') && number_pair(q.substr(0, q.size() - 1));
    }
    default: return false;
  }
}

}  // namespace vantok::playground::wavelorn_pet
