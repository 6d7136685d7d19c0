#include "terminal_probe/wire.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render::probe_wire {
namespace {
constexpr std::uint8_t kEsc = 0x1b;
// "[{report};", the report's digit in the middle.
constexpr std::size_t kReportLiteralSize = 3;
}  // namespace

bool AttributesReplyWatch::feed(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = 1;
    length_ = 1;
    return false;
  }
  if (++length_ > kReplyBufferLimit) state_ = 0;
  switch (state_) {
    case 1: state_ = byte == '[' ? 2 : 0; return false;
    case 2: state_ = byte == '?' ? 3 : 0; return false;
    case 3:
      if ((byte >= '0' && byte <= '9') || byte == ';') return false;
      state_ = 0;
      return byte == 'c';
    default: return false;
  }
}

std::string kitty_query(std::uint32_t id) { return fmt::format("\x1b_Ga=q,i={},s=1,v=1,f=24,t=d;AAAA\x1b\\", id); }

Answer parse_device_attributes(std::string_view reply) {
  if (reply.size() < 3 || !reply.starts_with("\x1b[?")) return Answer::Undecided;
  const std::string_view rest = reply.substr(3);
  if (!text::is_valid_utf8(rest)) return Answer::Undecided;
  std::size_t fields = 0;
  unsigned first = 0;
  bool sixel = false;
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find(';', start), rest.size());
    const std::string_view field = rest.substr(start, end - start);
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc() || ptr != field.data() + field.size() || value > 65535) {
      return Answer::Undecided;
    }
    if (fields++ == 0) {
      first = value;
    } else if (value == 4) {
      sixel = true;
    }
    start = end + 1;
  }
  if (fields == 1) return Answer::No;
  return first >= 60 && sixel ? Answer::Yes : Answer::No;
}

GraphicsReplyScanner::GraphicsReplyScanner(std::uint32_t id, bool want_kitty, bool want_sixel)
    : prefix_(fmt::format("\x1b_Gi={};", id)), want_kitty_(want_kitty), want_sixel_(want_sixel) {
  buffer_.reserve(kReplyBufferLimit);
}

bool GraphicsReplyScanner::complete() const {
  return !(want_kitty_ && kitty_ == Answer::Undecided) && !(want_sixel_ && sixel_ == Answer::Undecided);
}

bool GraphicsReplyScanner::feed(std::uint8_t byte) {
  if (byte == '\\' && previous_esc_) {
    on_string_terminator();
  } else {
    // An ESC is stored only once the next byte shows it began a new sequence.
    if (previous_esc_) buffer_.assign(1, static_cast<char>(kEsc));
    if (byte != kEsc && !buffer_.empty()) on_byte(byte);
  }
  previous_esc_ = byte == kEsc;
  return complete();
}

void GraphicsReplyScanner::on_string_terminator() {
  if (want_kitty_ && std::string_view(buffer_).starts_with(prefix_)) {
    kitty_ = std::string_view(buffer_).substr(prefix_.size()) == "OK" ? Answer::Yes : Answer::No;
  }
  buffer_.clear();
}

void GraphicsReplyScanner::on_byte(std::uint8_t byte) {
  if (byte == 'c' && want_sixel_ && buffer_.size() > 1 && buffer_.starts_with("\x1b[")) {
    if (const Answer answer = parse_device_attributes(buffer_); answer != Answer::Undecided) sixel_ = answer;
    buffer_.clear();
  } else if (buffer_.size() >= kReplyBufferLimit) {
    buffer_.clear();
  } else {
    buffer_.push_back(static_cast<char>(byte));
  }
}

bool CellSizeReplyParser::add_digit(std::uint16_t& number, std::uint8_t byte) {
  const unsigned value = number * 10u + (byte - '0');
  if (value > 0xFFFF) return false;
  number = static_cast<std::uint16_t>(value);
  return true;
}

std::optional<CellPixels> CellSizeReplyParser::feed(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = 1;
    literal_at_ = 0;
    return std::nullopt;
  }
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case 1:
      if (const char expected[] = {'[', report_, ';'}; byte != static_cast<std::uint8_t>(expected[literal_at_])) {
        state_ = 0;
      } else if (++literal_at_ == kReportLiteralSize) {
        state_ = 2;
        first_ = 0;
        first_digits_ = false;
      }
      break;
    case 2:
      if (digit) {
        first_digits_ = true;
        if (!add_digit(first_, byte)) state_ = 0;
      } else if (byte == ';' && first_digits_ && first_ != 0) {
        state_ = 3;
        second_ = 0;
        second_digits_ = false;
      } else {
        state_ = 0;
      }
      break;
    case 3:
      if (digit) {
        second_digits_ = true;
        if (!add_digit(second_, byte)) state_ = 0;
      } else {
        state_ = 0;
        if (byte == 't' && second_digits_ && second_ != 0) return CellPixels{second_, first_};
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::string start_queries(StartQueries asked) {
  std::string query;
  for (const ModeQuery& mode : asked.modes) {
    command::csi_number(query, mode.ansi ? "" : "?", mode.number, "$p");
  }
  if (!asked.modes.empty()) query += kSettingsQuery;
  if (asked.keyboard_flags) query += kKeyboardFlagsQuery;
  if (asked.cursor_position) query += kCursorPositionQuery;
  if (asked.cluster_widths) {
    query += "\x1b[?1049h\x1b[H";
    query += kCursorPositionQuery;
    for (std::size_t k = 0; k < kClusterKinds; ++k) {
      query += "\x1b[H";
      query += cluster_sample(static_cast<ClusterKind>(k));
      query += kCursorPositionQuery;
    }
    // Far right on a double-width line: half the width where the terminal
    // draws such lines, the last column where it does not. The samples'
    // wide characters are erased first: xterm (379, with a TrueType font)
    // crashes drawing a wide character on a double-size line.
    query += "\x1b[H";
    command::erase_line(query);
    command::set_line_size(query, '6');
    command::csi_number(query, kDoubleSizeReach, 'C');
    query += kCursorPositionQuery;
    command::set_line_size(query, '5');
    query += "\x1b[?1049l";
  }
  // Pushed before an answer says the terminal speaks the protocol, and
  // asked again, so that the start waits for one round trip; the loop pops
  // the push when no answer came. After the cursor report, which a reading
  // of the push as a cursor restore would spoil.
  if (asked.keyboard_flags) {
    if (asked.alt_screen) (query += mode_sequence::ENTER_ALT_SCREEN) += mode_sequence::CLEAR_SCREEN;
    (query += mode_sequence::KEYBOARD_PUSH) += kKeyboardFlagsQuery;
  }
  return query;
}

std::size_t start_cursor_reports(StartQueries asked) {
  return (asked.cursor_position ? 1 : 0) + (asked.cluster_widths ? kClusterKinds + 2 : 0);
}

void StartReplyScanner::feed(std::uint8_t byte) {
  // A string ends at its ST's ESC, or at a BEL.
  if (state_ == 3 && (byte == kEsc || byte == 0x07)) {
    state_ = 0;
    end_string();
    if (byte == 0x07) return;
  }
  if (byte == kEsc) {
    state_ = 1;
    return;
  }
  switch (state_) {
    case 1:
      state_ = byte == '[' ? 2 : 0;
      // The settings' answers are strings: DCS and OSC.
      if ((byte == 'P' || byte == ']') && !asked_.modes.empty()) {
        state_ = 3;
        string_kind_ = byte;
      }
      sequence_.clear();
      return;
    case 3:
      // Longer than any answer asked for, or not text: none of them.
      if (byte < 0x20 || byte >= 0x7F || sequence_.size() == kLongestSettingAnswer) {
        state_ = 0;
      } else {
        sequence_.push_back(static_cast<char>(byte));
      }
      return;
    case 2:
      if (byte >= 0x40 && byte < 0x7F) {
        state_ = 0;
        end(byte);
      } else if (byte < 0x20 || byte >= 0x7F || sequence_.size() == 16) {
        state_ = 0;
      } else {
        sequence_.push_back(static_cast<char>(byte));
      }
      return;
    default: return;
  }
}

void StartReplyScanner::end(std::uint8_t final_byte) {
  const auto number = [](std::string_view digits) -> std::optional<unsigned> {
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  const std::string_view s(sequence_);
  if (final_byte == 'u' && asked_.keyboard_flags && flag_answers_ < 2 && s.starts_with('?')) {
    // The first answer is the flags before the push, the second after it.
    std::optional<std::uint16_t>& answer = flag_answers_++ == 0 ? flags_.before : flags_.confirmed;
    if (const auto flags = number(s.substr(1)); flags && *flags <= 0xFFFF) answer = static_cast<std::uint16_t>(*flags);
  } else if (final_byte == 'y' && s.ends_with('$') && !asked_.modes.empty()) {
    mode_answer(s.substr(0, s.size() - 1));
  } else if (final_byte == 'R' && reports_ < start_cursor_reports(asked_)) {
    const std::size_t semicolon = s.find(';');
    if (semicolon == std::string_view::npos) return;
    const std::size_t report = reports_++;
    const auto row = number(s.substr(0, semicolon));
    const auto column = number(s.substr(semicolon + 1));
    if (!row || !column || *row < 1 || *column < 1 || *row > 0x10000 || *column > 0x10000) return;
    const Position at{static_cast<std::uint16_t>(*column - 1), static_cast<std::uint16_t>(*row - 1)};
    if (report == 0 && asked_.cursor_position) {
      cursor_ = at;
    } else {
      cluster_report(at);
    }
  }
}

// The first report is where every sample starts; a sample counts when its
// cursor stayed on that row, moved right and did not reach the last column.
void StartReplyScanner::cluster_report(Position at) {
  // Reports so far after the cursor position's: 1 is the start, 2 the first sample.
  const std::size_t n = reports_ - (asked_.cursor_position ? 1 : 0);
  if (n == 1) {
    sample_start_ = at;
    return;
  }
  if (!sample_start_ || at.y != sample_start_->y || at.x <= sample_start_->x) return;
  if (n == kClusterKinds + 2) {
    if (columns_ > 1) widths_.double_size_lines = at.x + 1u < columns_;
    return;
  }
  if (columns_ == 0 || at.x + 1u >= columns_) return;
  const auto advance = static_cast<unsigned>(at.x - sample_start_->x);
  if (advance <= kClusterSampleReach) widths_.advance[n - 2] = static_cast<std::uint8_t>(advance);
}

// "?mode;state" or "mode;state": kept when the mode was asked, once.
void StartReplyScanner::mode_answer(std::string_view s) {
  const bool ansi = !s.starts_with('?');
  if (!ansi) s.remove_prefix(1);
  const std::size_t semicolon = s.find(';');
  if (semicolon == std::string_view::npos) return;
  unsigned number = 0, state = 0;
  const auto whole = [](std::string_view digits, unsigned& value) {
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size();
  };
  // State 0: the terminal does not know the mode, as good as no answer.
  if (!whole(s.substr(0, semicolon), number) || !whole(s.substr(semicolon + 1), state) || state == 0 || state > 4) {
    return;
  }
  if (number > 0xFFFF) return;
  const ModeQuery mode{static_cast<std::uint16_t>(number), ansi};
  if (std::ranges::find(asked_.modes, mode) == asked_.modes.end()) return;
  if (modes_.state(mode) != ModeState::Unknown) return;
  modes_.answers.emplace_back(mode, static_cast<ModeState>(state));
}

// "1$r" and the setting (DECRQSS), or "5;" and pairs of number and colour
// (OSC 5): kept once each.
void StartReplyScanner::end_string() {
  std::string_view s(sequence_);
  if (string_kind_ == 'P' && s.starts_with("1$r")) {
    s.remove_prefix(3);
    if (s.ends_with("\"p") && !modes_.conformance) modes_.conformance = std::string(s);
    if (s.ends_with(" q") && !modes_.cursor_style) modes_.cursor_style = std::string(s);
    return;
  }
  if (string_kind_ != ']' || !s.starts_with("5;")) return;
  s.remove_prefix(2);
  while (!s.empty()) {
    const std::size_t semicolon = s.find(';');
    if (semicolon == std::string_view::npos) return;
    const std::string_view number = s.substr(0, semicolon);
    s.remove_prefix(semicolon + 1);
    const std::string_view colour = s.substr(0, s.find(';'));
    s.remove_prefix(std::min(s.size(), colour.size() + 1));
    unsigned index = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), index);
    if (number.empty() || ec != std::errc() || ptr != number.data() + number.size()) return;
    if (index >= kSpecialColours || colour.empty() || colour == "?") continue;
    auto& colours = modes_.special_colours;
    const bool known = std::ranges::any_of(colours, [&](const auto& c) { return c.first == index; });
    if (!known) colours.emplace_back(static_cast<std::uint8_t>(index), std::string(colour));
  }
}

StartAnswers StartReplyScanner::answers() const {
  StartAnswers answers;
  if (!asked_.modes.empty()) answers.modes = modes_;
  if (asked_.cursor_position) answers.cursor = cursor_;
  if (asked_.cluster_widths) answers.cluster_widths = widths_;
  return answers;
}

void ReplySeparator::feed(std::uint8_t byte) {
  switch (state_) {
    case State::Ground:
      if (byte == kEsc) {
        pending_.assign(1, static_cast<char>(kEsc));
        state_ = State::Escape;
      } else {
        keep(std::string_view(reinterpret_cast<const char*>(&byte), 1));
      }
      return;
    case State::Escape: escape(byte); return;
    case State::Csi:
      if (byte == kEsc) {
        // An unfinished sequence is abandoned; the input decoder does the same.
        keep(pending_);
        pending_.assign(1, static_cast<char>(kEsc));
        state_ = State::Escape;
      } else if (byte >= 0x40 && byte < 0x7F) {
        pending_.push_back(static_cast<char>(byte));
        end_csi();
      } else if (byte >= 0x7F) {
        keep(pending_);
        pending_.clear();
        state_ = State::Ground;
        feed(byte);
      } else {
        pending_.push_back(static_cast<char>(byte));
      }
      return;
    case State::String:
      pending_.push_back(static_cast<char>(byte));
      if (byte == kEsc) {
        state_ = State::StringEscape;
      } else if (byte == 0x07 || byte == 0x18 || byte == 0x1A) {
        pending_.clear();
        state_ = State::Ground;
      }
      return;
    case State::StringEscape:
      // ST ends the string; any other byte ends it too and follows an ESC.
      pending_.assign(1, static_cast<char>(kEsc));
      state_ = State::Escape;
      if (byte == '\\') {
        pending_.clear();
        state_ = State::Ground;
      } else {
        escape(byte);
      }
      return;
  }
}

void ReplySeparator::escape(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  switch (byte) {
    case '[': state_ = State::Csi; return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X': state_ = State::String; return;
    case kEsc:
      // The first ESC stands alone (the Esc key); the second may start a sequence.
      keep("\x1b");
      pending_.assign(1, static_cast<char>(kEsc));
      return;
    default:
      keep(pending_);
      pending_.clear();
      state_ = State::Ground;
  }
}

void ReplySeparator::end_csi() {
  const std::string_view sequence(pending_);
  const char final_byte = sequence.back();
  const bool marked = sequence.size() > 3 && (sequence[2] == '?' || sequence[2] == '>' || sequence[2] == '=');
  // A mode report (DECRPM) ends in "$y", which no key sends.
  const bool mode_report = final_byte == 'y' && sequence.size() > 3 && sequence[sequence.size() - 2] == '$';
  bool reply = final_byte == 't' || mode_report || ((final_byte == 'c' || final_byte == 'u') && marked);
  if (final_byte == 'R' && cursor_owed_ > 0 && sequence.find(';') != std::string_view::npos) {
    --cursor_owed_;
    reply = true;
  }
  if (!reply) keep(pending_);
  pending_.clear();
  state_ = State::Ground;
}

void ReplySeparator::keep(std::string_view bytes) {
  kept_ += bytes;
  decoded_.clear();
  keys_.feed(bytes, decoded_);
  for (const DecodedInput& item : decoded_) {
    const auto* event = std::get_if<Event>(&item);
    const auto* key = event != nullptr ? std::get_if<KeyEvent>(event) : nullptr;
    // Releases and modifier keys come around a key in the keyboard
    // protocol: they neither make nor take back a quit.
    if (key == nullptr || key->kind == KeyEventKind::Release || key->code.is(KeyCode::Kind::Modifier)) continue;
    interrupted_ = quit_keys_.matches(*key);
  }
}

void ReplySeparator::escape_timed_out() {
  if (!lone_escape() || !quit_keys_.matches(key_press(KeyCode::Kind::Esc))) return;
  pending_.clear();
  state_ = State::Ground;
  kept_ += '\x1b';
  // The decoder reading the kept keys settles the ESC as the loop's will.
  decoded_.clear();
  keys_.feed("\x1b", decoded_);
  keys_.timeout(decoded_);
  interrupted_ = true;
}

std::string ReplySeparator::finish() {
  kept_ += pending_;
  pending_.clear();
  state_ = State::Ground;
  return std::exchange(kept_, {});
}

}  // namespace vantok::render::probe_wire
