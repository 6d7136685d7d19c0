/*
 * Tracks the output cursor byte by byte and reports where the last visible character landed. Plain
 * bytes move the cursor at once, while the bytes of an escape sequence or a multi-byte character
 * gather in `sequence` until the scanner is back between sequences and judge() reads them.
 * Whatever the tracker cannot follow makes the position unknown, and an absolute cursor move makes
 * it known again. Cursor and partial sequence persist between calls, so a sequence may be split
 * across two feeds.
 */
#include "wavelorn_pet/food/prompt_echo.hpp"

#include <algorithm>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/text.hpp"
#include "common/white_space.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::size_t kMaxSequence = 64;

// ESC '[', digits ':' ';' only, then the final byte.
bool plain_csi(std::string_view s, char final_byte) {
  if (s.size() < 3 || !s.starts_with(render::CSI) || s.back() != final_byte) return false;
  for (const char c : s.substr(2, s.size() - 3)) {
    if (!(c >= '0' && c <= '9') && c != ':' && c != ';') return false;
  }
  return true;
}

// Sequences that neither move the cursor nor change what was echoed: colours, window titles and
// three mode switches. judge() leaves position and answer as they were.
bool skipped(std::string_view s) {
  if (plain_csi(s, 'm') || s.starts_with("\x1b]0;") || s.starts_with("\x1b]2;")) return true;
  // A mode switch without its final 'h' or 'l'.
  constexpr auto mode = [](std::string_view on) { return on.substr(0, on.size() - 1); };
  for (const std::string_view switched : {mode(render::mode_sequence::HIDE_CURSOR),
                                          mode(render::command::BEGIN_SYNCHRONIZED_UPDATE),
                                          mode(render::mode_sequence::BRACKETED_PASTE_ON)}) {
    if (s.size() == switched.size() + 1 && s.starts_with(switched) && (s.back() == 'h' || s.back() == 'l')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> next_u16_param(std::string_view& params) {
  const std::size_t end = params.find(';');
  std::string_view piece = params.substr(0, end);
  // The piece is split off before it is checked, so a bad one is consumed too: "12;5" yields 12
  // and leaves "5".
  params.remove_prefix(end == std::string_view::npos ? params.size() : end + 1);
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value never exceeds 655359 and cannot overflow.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

void PromptEchoTracker::draw(std::uint16_t width, bool blank, std::uint16_t cols, std::uint16_t rows,
                             EchoAnswer& answer) {
  // Filling the last column leaves the terminal about to wrap, so the position is given up there:
  // of 80 columns, a narrow character at 79 is followed but one at 80 is not, nor a wide one at
  // 79.
  if (std::uint32_t{col} + width - 1 >= cols || row > rows) {
    cursor_known = false;
    answer = {EchoAnswer::kNone, 0, 0};
    return;
  }
  answer = blank ? EchoAnswer{EchoAnswer::kNone, 0, 0} : EchoAnswer{EchoAnswer::kVisible, col, row};
  col = static_cast<std::uint16_t>(col + width);
}

void PromptEchoTracker::judge(std::uint16_t cols, std::uint16_t rows, EchoAnswer& answer) {
  const std::string_view s = sequence;
  // Bytes above 0xC1 can lead a UTF-8 character; below that, it is an escape sequence.
  if (static_cast<unsigned char>(s[0]) > 0xC1) {
    if (!cursor_known) {
      answer = {EchoAnswer::kNone, 0, 0};
      return;
    }
    const auto [c, n] = render::text::decode(s);
    const std::size_t width = render::text::char_width(c, false);
    // Invalid, partial and zero-width characters lose the position, as the cursor's advance is not
    // certain.
    if (n != s.size() || c == 0xFFFD || (width != 1 && width != 2)) {
      cursor_known = false;
      answer = {EchoAnswer::kNone, 0, 0};
      return;
    }
    draw(static_cast<std::uint16_t>(width), is_white_space(c), cols, rows, answer);
    return;
  }
  if (s.size() < 2) {
    cursor_known = false;
    return;
  }
  if (skipped(s)) return;
  // The main and alternate screens keep separate saved states.
  const std::size_t screen = scanner.alternate ? 1 : 0;
  if (s == render::command::SAVE_CURSOR) {
    saved_echo[screen] = echo;
    return;
  }
  // From here on the position is lost unless the absolute move below sets it again.
  cursor_known = false;
  if (s == "\x1b" "c") {
    echo = true;
  } else if (s == render::command::RESTORE_CURSOR) {
    echo = saved_echo[screen];
  }
  // `echo` is false in origin mode, where positions count from the scroll region and cannot be
  // used. The limit of 63 refuses a sequence that may have been cut at kMaxSequence.
  if (echo && s.size() <= 63 && (plain_csi(s, 'H') || plain_csi(s, 'f'))) {
    std::string_view params = s.substr(2, s.size() - 3);
    // Both parameters must be written out, row first: ESC [ 5;12 H gives row 5, column 12, while a
    // bare ESC [ H leaves the position unknown.
    if (std::count(params.begin(), params.end(), ';') == 1) {
      const auto r = next_u16_param(params);
      const auto c = next_u16_param(params);
      if (r && c && *r <= rows && *c <= cols && *r >= 1 && *c >= 1) {
        cursor_known = true;
        row = *r;
        col = *c;
        return;
      }
    }
  }
  if (s.size() > 3 && s.starts_with(render::CSI) && s[2] == '?' && (s.back() == 'h' || s.back() == 'l')) {
    std::string_view params = s.substr(3, s.size() - 4);
    bool origin = false;
    while (!params.empty()) {
      const std::size_t end = params.find(';');
      // Private mode 6 is origin mode and may stand among others, as in ?25;6h.
      origin = origin || params.substr(0, end) == "6";
      params.remove_prefix(end == std::string_view::npos ? params.size() : end + 1);
    }
    if (origin) echo = s.back() == 'l';
  }
  answer = {EchoAnswer::kNone, 0, 0};
}

EchoAnswer PromptEchoTracker::feed(std::string_view bytes, std::uint16_t cols, std::uint16_t rows) {
  // Stays at kNoAnswer when no byte bears on the echo; otherwise the last one that does decides.
  // "ab" from column 1 answers column 2.
  EchoAnswer answer;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool was_ground = scanner.between_sequences();
    scanner.scan(std::string_view(&ch, 1));
    const bool is_ground = scanner.between_sequences();
    if (was_ground && is_ground) {
      // NUL and BEL move nothing, so the earlier answer stands.
      if (b == 0 || b == 0x07) continue;
      if (!cursor_known) {
        answer = {EchoAnswer::kNone, 0, 0};
      } else if (b == '\r') {
        col = 1;
        answer = {EchoAnswer::kNone, 0, 0};
      } else if (b == '\n') {
        // On the bottom row the screen scrolls and the cursor stays.
        if (row < rows) ++row;
        answer = {EchoAnswer::kNone, 0, 0};
      } else if (b >= 0x20 && b <= 0x7E) {
        draw(1, b == ' ', cols, rows, answer);
      } else {
        cursor_known = false;
        answer = {EchoAnswer::kNone, 0, 0};
      }
      continue;
    }
    if (was_ground) sequence.clear();
    if (sequence.size() < kMaxSequence) sequence += ch;
    if (is_ground) judge(cols, rows, answer);
  }
  return answer;
}

}  // namespace vantok::playground::wavelorn_pet
