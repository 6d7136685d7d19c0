/*
 * Keeps the tail of what the user typed and finds its echo beside the cursor. While active, feed
 * gathers printable bytes, passes over terminal replies and resets on other control input;
 * locate_typed_echo then compares that tail with the mirror's cells, walking left.
 */
#include "wavelorn_pet/session/typed_echo.hpp"

#include "vantok/render/control_sequence.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Terminal replies that arrive among the keys and do not end the typing.
bool reply(std::string_view s) {
  // OSC and DCS strings pass whatever they hold; a CSI sequence passes by its marker and final
  // byte, such as a cursor report with `;` and a closing R.
  if (s.starts_with("\x1b]") || s.starts_with("\x1bP")) return true;
  if (!s.starts_with(render::CSI)) return false;
  const char marker = s.size() > 2 ? s[2] : '\0';
  if (marker == '?' && (s.ends_with('c') || s.ends_with('u'))) return true;
  if (marker == '>' && s.ends_with('c')) return true;
  return s.ends_with('R') && s.find(';') != std::string_view::npos;
}

}  // namespace

// Also ends the watch: feed ignores its input until `active` is set again.
void TypedEchoWatcher::reset() {
  active = false;
  typed.clear();
  escape.clear();
  scanner = overlay::OutputScanner{};
}

void TypedEchoWatcher::feed(std::string_view bytes) {
  if (!active) return;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B || !escape.empty()) {
      // Past the cap the bytes are still scanned, so the end of a long reply is found.
      if (escape.size() < kMaxEscape) escape += ch;
      scanner.scan(std::string_view(&ch, 1));
      if (!scanner.between_sequences()) continue;
      if (escape.size() < 2 || !reply(escape)) {
        reset();
        return;
      }
      escape.clear();
      continue;
    }
    if (b == 0x08 || b == 0x7F) {
      // What a backspace removes on screen is not worked out, so the whole tail is given up.
      typed.clear();
    } else if (b < 0x20) {
      reset();
      return;
    } else {
      typed += ch;
    }
  }
  if (typed.size() > kMaxTail) typed.erase(0, typed.size() - kMaxTail);
}

// For "ab" typed and the cursor at column 7 from 0, b matches at 6 and a at 5. The result is
// column 7 from 1 with a count of 2; the count stops at 3.
TypedEchoLocation locate_typed_echo(const TypedEchoWatcher& watcher, const overlay::ScreenMirror& mirror) {
  const std::uint16_t c = mirror.cursor_column();  // 0-based
  const std::uint16_t r = mirror.cursor_row();
  if (c == 0) return {};
  std::uint16_t g = static_cast<std::uint16_t>(c - 1);
  const auto at = [&](std::uint16_t col) { return mirror.cell(r, col); };
  // A wide character's second half holds no text, so its first half is compared.
  if (const auto cell = at(g); cell && cell->continuation) {
    if (g == 0) return {};
    g = static_cast<std::uint16_t>(c - 2);
  }
  std::string_view tail = watcher.typed;
  const auto matches = [&](const std::optional<overlay::ScreenCell>& cell) {
    return cell && cell->is_single_char() && tail.ends_with(cell->text);
  };
  const auto first = at(g);
  if (!matches(first)) return {};
  tail.remove_suffix(first->text.size());
  std::uint8_t count = 1;
  std::uint16_t col = g;
  while (count < 3) {
    if (col == 0) break;
    --col;
    auto cell = at(col);
    if (cell && cell->continuation) {
      if (col == 0) break;
      --col;
      cell = at(col);
    }
    if (!matches(cell)) break;
    tail.remove_suffix(cell->text.size());
    ++count;
  }
  return {static_cast<std::uint16_t>(g + 1), static_cast<std::uint16_t>(r + 1), TypedEchoLocation::kFound, count};
}

}  // namespace vantok::playground::wavelorn_pet
