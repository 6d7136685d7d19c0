/*
 * Rewrites terminal output, as xterm, kitty or tmux would read it, into plain text, controls and
 * whole sequences with normalised numbers. Each byte goes through byte, which settles UTF-8 first,
 * then CAN and SUB, and then hands over by state_ to escape, csi or string. Sequences and payloads
 * are held in members until they end, so input may be split between feed calls at any point. Of
 * the strings, only OSC reaches the output.
 */
#include "vantok/test_support/terminal_reading.hpp"

#include <algorithm>

namespace vantok::test_support {
namespace {

constexpr unsigned char kEsc = 0x1B;

// Gives 0 for a byte that cannot lead a character, such as 0x80, 0xC0 or 0xF5; 0xE2 gives 2.
int continuations(unsigned char lead) {
  return lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
}

}  // namespace

const char* reading_name(Reading reading) {
  return reading == Reading::Xterm ? "xterm" : reading == Reading::Kitty ? "kitty" : "tmux";
}

// Called once per digit. kitty wraps at 32 bits, so 4294967297 becomes 1; the others stick at
// 65535, so 70000 becomes 65535.
std::uint64_t plain_number(std::uint64_t number, unsigned digit, Reading reading) {
  number = number * 10 + digit;
  return reading == Reading::Kitty ? number & 0xFFFF'FFFFu : std::min<std::uint64_t>(number, 65535);
}

void write_plain_osc(std::string_view payload, Reading reading, std::string& out) {
  std::size_t digits = 0;
  std::uint64_t number = 0;
  while (digits < payload.size() && payload[digits] >= '0' && payload[digits] <= '9') {
    number = plain_number(number, static_cast<unsigned>(payload[digits++] - '0'), reading);
  }
  out += "\x1b]";
  if (digits > 0) out += std::to_string(number);
  out += payload.substr(digits);
  out += "\x1b\\";
}

// Takes the sequence without its final byte, so it must run after that sequence is written for the
// added cursor home to follow it. Only entering from the primary screen homes: a second ?1049h
// adds nothing. alternate is kept for every reading, though only kitty gets the home.
void switch_plain_screens(std::string_view modes, bool set, Reading reading, bool& alternate, std::string& out) {
  if (!modes.starts_with("\x1b[?") || modes.find_first_not_of("0123456789;", 3) != std::string_view::npos) return;
  bool home = false;
  for (std::size_t at = 3; at <= modes.size();) {
    const std::size_t end = std::min(modes.find(';', at), modes.size());
    const std::string_view mode = modes.substr(at, end - at);
    if (mode == "47" || mode == "1047" || mode == "1049") {
      home |= set && !alternate;
      alternate = set;
    }
    at = end + 1;
  }
  if (home && reading == Reading::Kitty) out += "\x1b[H";
}

void TerminalReading::feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) byte(static_cast<unsigned char>(c), out);
}

void TerminalReading::byte(unsigned char b, std::string& out) {
  if (pending_ > 0) {
    if (b >= 0x80 && b <= 0xBF) {
      // kitty decodes the character first, so C2 80 to C2 9F act as C1 controls.
      if (reading_ == Reading::Kitty && lead_ == 0xC2 && b <= 0x9F) {
        pending_ = 0;
        if (state_ == State::Csi) return c1_in_csi(b, out);
        return c1(b, out);
      }
      sequence_utf8_ += static_cast<char>(b);
      if (--pending_ > 0) return;
      // A whole character: text, or part of a string's payload. An encoded
      // C1 control does nothing as text.
      const bool c1_text = lead_ == 0xC2 && static_cast<unsigned char>(sequence_utf8_[1]) <= 0x9F;
      // Within an escape or a CSI the character is dropped and the sequence reads on.
      if (!c1_text && state_ == State::Ground) out += sequence_utf8_;
      if (!c1_text && state_ == State::String) payload_ += sequence_utf8_;
      const bool tmux = reading_ == Reading::Tmux;
      if (state_ == State::StringEscape && tmux && kind_ == StringKind::Dcs) {
        state_ = State::String;
      } else if (state_ == State::StringEscape && tmux) {
        // Skipped: the ESC waits on.
      } else if (state_ == State::StringEscape && (reading_ == Reading::Xterm || kind_ == StringKind::Dcs)) {
        end_string(true, out);
      } else if (state_ == State::StringEscape) {
        state_ = State::String;
      }
      return;
    }
    // The byte that broke the character is then read afresh: E2 82 41 still shows the A.
    pending_ = 0;  // a character cut short: not shown
  }
  if (b >= 0x80) {
    // A lead byte waits for its character; any other byte is not UTF-8 and
    // no control in either reading.
    pending_ = continuations(b);
    lead_ = b;
    sequence_utf8_.assign(1, static_cast<char>(b));
    const bool in_sequence = state_ == State::Escape || state_ == State::EscapeIntermediate || state_ == State::Csi;
    if (pending_ == 0 && in_sequence && reading_ == Reading::Xterm) state_ = State::Ground;
    return;
  }
  if (b == 0x18 || b == 0x1A) {
    // kitty reads on through them inside a string, and after the ESC that
    // ends a DCS.
    if (reading_ == Reading::Kitty && (state_ == State::String || state_ == State::StringEscape)) {
      if (state_ == State::StringEscape && kind_ != StringKind::Dcs) state_ = State::String;
      return;
    }
    // tmux's DCS holds them.
    if (reading_ == Reading::Tmux && kind_ == StringKind::Dcs &&
        (state_ == State::String || state_ == State::StringEscape)) {
      state_ = State::String;
      return;
    }
    // The payload is dropped unapplied, and the cancelling byte itself is not passed on.
    if (state_ == State::String || state_ == State::StringEscape) end_string(false, out);
    state_ = State::Ground;
    return;
  }
  switch (state_) {
    case State::Ground:
      if (b == kEsc) {
        state_ = State::Escape;
        sequence_.assign(1, '\x1b');
      } else {
        out += static_cast<char>(b);
      }
      return;
    case State::Escape:
    case State::EscapeIntermediate: return escape(b, out);
    case State::Csi: return csi(b, out);
    case State::String:
    case State::StringEscape: return string(b, out);
  }
}

void TerminalReading::c1(unsigned char b, std::string& out) {
  if (state_ == State::String || state_ == State::StringEscape) {
    // Other C1 controls inside a string neither end it nor join its payload.
    if (b == 0x9C) end_string(true, out);
    return;
  }
  state_ = State::Ground;
  switch (b) {
    case 0x84: out += "\x1b" "D"; return;
    case 0x88: out += "\x1b" "H"; return;
    case 0x85: out += "\x1b" "E"; return;
    case 0x8D: out += "\x1b" "M"; return;
    case 0x90:
    case 0x98:
    case 0x9B:
    case 0x9D:
    case 0x9E:
    case 0x9F:
      // As its 7-bit form.
      state_ = State::Escape;
      sequence_.assign(1, '\x1b');
      // 0x9D becomes 0x5D, the ] of an OSC. escape tells an introducer from a final by state_, so
      // that must be Escape by now.
      return escape(static_cast<unsigned char>(b - 0x40), out);
    default: return;
  }
}

void TerminalReading::c1_in_csi(unsigned char b, std::string& out) {
  // These drop the CSI and start nothing themselves, so what follows a 0x9D here is text, not an
  // OSC.
  const bool ends = b == 0x90 || (b >= 0x98 && b <= 0x9F && b != 0x99 && b != 0x9A);
  if (ends) {
    state_ = State::Ground;
    return;
  }
  // Acts outside the CSI, which reads on.
  if (b == 0x84) out += "\x1b" "D";
  if (b == 0x85) out += "\x1b" "E";
  if (b == 0x88) out += "\x1b" "H";
  if (b == 0x8D) out += "\x1b" "M";
}

void TerminalReading::escape(unsigned char b, std::string& out) {
  if (b == 0x7F && reading_ == Reading::Tmux) return;
  if (b == kEsc && reading_ == Reading::Kitty) {
    // The second ESC ends the sequence and starts none.
    state_ = State::Ground;
    return;
  }
  if (b == kEsc) {
    state_ = State::Escape;
    sequence_.assign(1, '\x1b');
    return;
  }
  // The control goes out at once, ahead of the sequence it interrupts; in xterm and tmux that
  // sequence continues.
  if (b < 0x20) {
    // kitty ends the sequence at the control it acts on.
    out += static_cast<char>(b);
    if (reading_ == Reading::Kitty) state_ = State::Ground;
    return;
  }
  if (b <= 0x2F) {
    state_ = State::EscapeIntermediate;
    sequence_ += static_cast<char>(b);
    return;
  }
  // Only directly after the ESC do these bytes introduce anything. After an intermediate they are
  // finals: ESC ( P goes out as a designation and opens no DCS.
  if (state_ == State::Escape) {
    switch (b) {
      case '[':
        state_ = State::Csi;
        sequence_ = "\x1b[";
        number_ = 0;
        in_number_ = false;
        return;
      case 'X':
        if (reading_ == Reading::Kitty) {
          state_ = State::Ground;
          return;
        }
        [[fallthrough]];
      case ']':
      case 'P':
      case '_':
      case '^':
        state_ = State::String;
        kind_ = b == ']' ? StringKind::Osc : b == 'P' ? StringKind::Dcs : StringKind::Other;
        payload_.clear();
        return;
      case '\\': state_ = State::Ground; return;
      default: break;
    }
  }
  if (state_ == State::Escape && b == 'c') alternate_ = false;  // RIS
  state_ = State::Ground;
  // A DEL ends the sequence here, and nothing of it is written.
  if (b < 0x7F) out += sequence_ + static_cast<char>(b);
}

// in_number_ tells an omitted parameter from a zero: ESC [ ; 5 H keeps its empty first field,
// while 007 becomes 7.
void TerminalReading::close_number() {
  if (in_number_) sequence_ += std::to_string(number_);
  number_ = 0;
  in_number_ = false;
}

// Digits gather in number_ and join sequence_ at the next separator, intermediate or final. ESC [
// ? 0025 h thus goes out as ESC [ ? 25 h.
void TerminalReading::csi(unsigned char b, std::string& out) {
  if (b == 0x7F && reading_ == Reading::Tmux) return;
  if (b >= '0' && b <= '9') {
    number_ = plain_number(number_, b - '0', reading_);
    in_number_ = true;
  } else if (b == kEsc && reading_ == Reading::Kitty) {
    state_ = State::Ground;  // the CSI is dropped with the ESC
  } else if (b == kEsc) {
    state_ = State::Escape;
    sequence_.assign(1, '\x1b');
  } else if (b < 0x20) {
    out += static_cast<char>(b);
  } else if (b < 0x40) {
    close_number();
    sequence_ += static_cast<char>(b);
  } else {
    close_number();
    state_ = State::Ground;
    if (b < 0x7F) out += sequence_ + static_cast<char>(b);
    // sequence_ still holds everything but the final byte, the form switch_plain_screens expects.
    if (b == 'h' || b == 'l') switch_plain_screens(sequence_, b == 'h', reading_, alternate_, out);
  }
}

void TerminalReading::string(unsigned char b, std::string& out) {
  if (state_ == State::StringEscape) {
    if (b == '\\') return end_string(true, out);
    // tmux: the DCS reads on from the byte after its ESC.
    if (reading_ == Reading::Tmux && kind_ == StringKind::Dcs) {
      state_ = State::String;
      return;
    }
    const bool kitty_dcs = reading_ == Reading::Kitty && kind_ == StringKind::Dcs;
    // kitty: the DCS is dropped with both ESCs.
    if (b == kEsc && kitty_dcs) return end_string(false, out);
    // The state stays StringEscape, so the later ESC can still form the terminator.
    if (b == kEsc) return;
    // kitty acts on a control after the DCS's ESC and waits on.
    if (b < 0x20 && kitty_dcs) {
      out += static_cast<char>(b);
      return;
    }
    if (reading_ != Reading::Kitty || kind_ == StringKind::Dcs) {
      // The string ends here and the ESC starts what follows.
      end_string(true, out);
      // end_string has left the state at Ground, so the escape is set up again before its second
      // byte is read. In xterm, an OSC followed by ESC c is written first and the reset after it.
      state_ = State::Escape;
      sequence_.assign(1, '\x1b');
      return escape(b, out);
    }
    // kitty's other strings lose the ESC, and this byte is read as payload below.
    state_ = State::String;
  }
  if (b == kEsc) {
    state_ = State::StringEscape;
  } else if (b == 0x07 && kind_ == StringKind::Osc) {
    // BEL ends only an OSC; in other strings it is dropped like the remaining controls, which
    // never enter the payload.
    end_string(true, out);
  } else if (b >= 0x20) {
    payload_ += static_cast<char>(b);
  }
}

// With applied false even an OSC vanishes. Either way the payload is emptied and the state is
// Ground, so a caller that wants another state sets it afterwards.
void TerminalReading::end_string(bool applied, std::string& out) {
  if (applied && kind_ == StringKind::Osc) write_plain_osc(payload_, reading_, out);
  payload_.clear();
  state_ = State::Ground;
}

}  // namespace vantok::test_support
