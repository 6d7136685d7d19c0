#include "vantok/overlay/output_scanner.hpp"

#include "vantok/overlay/output_splice.hpp"

namespace vantok::overlay {
namespace {

constexpr unsigned char kBel = 0x07;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kDcs = 0x90;
constexpr unsigned char kSos = 0x98;
constexpr unsigned char kCsi = 0x9B;
constexpr unsigned char kSt = 0x9C;
constexpr unsigned char kOsc = 0x9D;
constexpr unsigned char kPm = 0x9E;
constexpr unsigned char kApc = 0x9F;

bool opens_string(unsigned char b) { return b == kDcs || b == kOsc || b == kApc; }

// Calls `f` with each ';'-separated piece of `s`.
template <class F>
void for_each_piece(std::string_view s, F&& f) {
  for (;;) {
    auto semi = s.find(';');
    f(s.substr(0, semi));
    if (semi == std::string_view::npos) return;
    s.remove_prefix(semi + 1);
  }
}

struct Mode {
  std::string_view text;
  std::uint16_t number;
};
constexpr Mode kMouseModes[] = {{"9", 9}, {"1000", 1000}, {"1001", 1001}, {"1002", 1002}, {"1003", 1003}};
constexpr Mode kMouseEncodings[] = {{"1005", 1005}, {"1006", 1006}, {"1015", 1015}, {"1016", 1016}};

template <std::size_t N>
std::optional<std::uint16_t> mode_number(std::string_view piece, const Mode (&modes)[N]) {
  for (const auto& m : modes) {
    if (piece == m.text) return m.number;
  }
  return std::nullopt;
}

}  // namespace

bool OutputScanner::scan(std::string_view chunk) { return scan_chunk<false>(chunk, nullptr); }

bool OutputScanner::scan_with_cuts(std::string_view chunk, OutputSplice& splice) {
  return scan_chunk<true>(chunk, &splice);
}

template <bool Cuts>
void OutputScanner::check_pending_clear(std::size_t at, OutputSplice* splice) {
  auto& pending = clear_pending[alternate];
  if (!pending || state != ScanState::Ground || utf8_pending != 0) return;
  pending = false;
  content_moved = true;
  screen_cleared = true;
  if constexpr (Cuts) splice->cut(at, *this, CutPoint{CutPoint::Clear, 0, std::nullopt, at});
}

template <bool Cuts>
bool OutputScanner::scan_chunk(std::string_view chunk, OutputSplice* splice) {
  screen_switched = content_moved = screen_cleared = string_started = reset_seen = false;
  // A sequence begun in an earlier chunk cannot be patched in this one.
  sequence_in_chunk = false;
  bool bell = false;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto b = static_cast<unsigned char>(chunk[i]);
    check_pending_clear<Cuts>(i, splice);
    if (b >= 0x20 && b < 0x7F && state == ScanState::Ground && utf8_pending == 0) {
      // Plain text changes nothing; skip the run.
      params.clear();
      while (i + 1 < chunk.size() && chunk[i + 1] >= 0x20 && chunk[i + 1] < 0x7F) ++i;
      continue;
    }

    // UTF-8: continuation bytes belong to their character and nothing else,
    // so C1 controls count only where no continuation is expected.
    if (b == kBel && state == ScanState::Ground) {
      if (utf8_pending == 0) bell = true;
      utf8_pending = 0;
    } else if (b >= 0x80 && b <= 0xBF && utf8_pending > 0) {
      --utf8_pending;
      continue;
    } else {
      utf8_pending = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    }

    if (state == ScanState::Csi) {
      if (b < 0x40 || b >= 0x7F) {
        params.push(static_cast<char>(b));
      } else if (!params.full()) {
        dispatch_csi<Cuts>(static_cast<char>(b), i, splice);
      }
    } else {
      params.clear();
    }

    switch (state) {
      case ScanState::Escape:
        if (b == '7') cursor_saved[alternate] = true;
        if (b == '8') cursor_saved[alternate] = false;
        if (b == 'D' || b == 'E' || b == 'M') content_moved = true;
        if (b == 'P' || b == ']' || b == '_' || opens_string(b)) string_started = true;
        if (b == 'c') reset_seen = true;
        break;
      case ScanState::Ground:
        if (utf8_pending == 0 && (b == 0x84 || b == 0x85 || b == 0x8D || (b >= 0x0A && b <= 0x0C))) {
          content_moved = true;
        }
        break;
      case ScanState::KittyApc:
        if (b == kEsc || b == ';' || b == kSt) {
          parse_kitty_keys();
        } else {
          apc.push(static_cast<char>(b));
        }
        break;
      default: break;
    }
    if (state != ScanState::Escape && opens_string(b)) string_started = true;

    transition(b, i);
  }
  check_pending_clear<Cuts>(chunk.size(), splice);
  return bell;
}

void OutputScanner::transition(unsigned char b, std::size_t i) {
  auto enter = [&](ScanState s) {
    state = s;
    after_escape = false;
  };
  auto begin_sequence = [&](ScanState s) {
    enter(s);
    sequence_start = i;
    sequence_in_chunk = true;
  };
  auto enter_csi = [&] {
    begin_sequence(ScanState::Csi);
    params.clear();
  };

  if (b == kCan || b == kSub || b == kSt) {
    state = ScanState::Ground;
    return;
  }
  switch (state) {
    case ScanState::IgnoredString:
    case ScanState::Osc:
      if (b == '\\' && after_escape) {
        state = ScanState::Ground;
      } else if (state == ScanState::Osc && b == kBel) {
        state = ScanState::Ground;
      } else {
        after_escape = b == kEsc;
      }
      return;
    case ScanState::ApcStart:
      if (b == 'G') {
        state = ScanState::KittyApc;
        apc.clear();
        after_escape = false;
      } else {
        state = ScanState::IgnoredString;
        after_escape = b == kEsc;
      }
      return;
    case ScanState::Escape:
      if (b == kEsc) return begin_sequence(ScanState::Escape);
      if (b == 'P' || b == 'X' || b == '^' || b == kDcs || b == kSos || b == kPm) return enter(ScanState::IgnoredString);
      if (b == '[') {
        state = ScanState::Csi;
        return;
      }
      if (b == ']' || b == kOsc) return enter(ScanState::Osc);
      if (b == '_' || b == kApc) return enter(ScanState::ApcStart);
      if (b == kCsi) return enter_csi();
      if (b >= 0x20 && b <= 0x2F) {
        state = ScanState::EscapeIntermediate;
      } else if (b >= 0x30 && b <= 0x7E) {
        state = ScanState::Ground;
      }
      return;
    case ScanState::KittyApc:
      if (b == kEsc || b == ';') {
        state = ScanState::IgnoredString;
        after_escape = b == kEsc;
        return;
      }
      break;
    default: break;
  }
  // Ground, EscapeIntermediate, Csi and (for C1 introducers) KittyApc.
  if (b == kDcs || b == kSos || b == kPm) return enter(ScanState::IgnoredString);
  if (b == kCsi) return enter_csi();
  if (b == kOsc) return enter(ScanState::Osc);
  if (b == kApc) return enter(ScanState::ApcStart);
  if (state == ScanState::KittyApc) return;
  if (b == kEsc) return begin_sequence(ScanState::Escape);
  if (state == ScanState::EscapeIntermediate) {
    if (b >= 0x30 && b <= 0x7E) state = ScanState::Ground;
  } else if (state == ScanState::Csi && b >= 0x40 && b <= 0x7E) {
    state = ScanState::Ground;
  }
}

template <bool Cuts>
void OutputScanner::dispatch_csi(char final_byte, std::size_t i, OutputSplice* splice) {
  const std::string_view p = params.view();
  switch (final_byte) {
    case 'J':
      content_moved = true;
      if (p == "2") screen_cleared = true;
      return;
    case 'L':
    case 'M':
    case 'S':
    case 'T':
      if (p.empty() || (p[0] != '>' && p[0] != '?')) content_moved = true;
      return;
    case 'p':
      if (p == "!") reset_seen = true;
      return;
    case 'u':
      if (!p.empty() && (p[0] == '>' || p[0] == '=')) keyboard_modes |= 1;
      return;
    case 'm':
      if (p == ">4" || p.starts_with(">4;")) keyboard_modes |= 2;
      return;
    case 'h':
    case 'l': break;
    default: return;
  }
  const bool set = final_byte == 'h';
  if (p.empty() || p[0] != '?') {
    for_each_piece(p, [&](std::string_view piece) {
      if (piece == "4") insert_mode = set;
    });
    return;
  }
  const std::string_view modes = p.substr(1);
  const bool alternate_before = alternate;
  bool mouse_changed = false;
  bool sync_end = false;
  for_each_piece(modes, [&](std::string_view piece) {
    mouse_changed |= apply_private_mode(piece, set);
    if (!set && piece == "2026") sync_end = true;
  });
  if constexpr (Cuts) {
    if (sync_end) {
      auto kind = sequence_in_chunk ? CutPoint::SyncEnd : CutPoint::SyncEndUnpatchable;
      splice->cut(i + 1, *this, CutPoint{kind, sequence_start, build_sync_end_replacement(modes), i + 1});
    }
    if (mouse_changed || alternate != alternate_before) {
      splice->cut(i + 1, *this, CutPoint{CutPoint::MouseModes, 0, std::nullopt, i + 1});
    }
  }
}

bool OutputScanner::apply_private_mode(std::string_view piece, bool set) {
  if (piece == "47" || piece == "1047" || piece == "1049") {
    alternate = set;
    screen_switched = true;
    // A new alternate screen has no saved cursor.
    if (piece == "1049" && set) cursor_saved[1] = false;
    return false;
  }
  if (piece == "1048") {
    cursor_saved[alternate] = set;
    return false;
  }
  if (piece == "2026") {
    synchronized = set;
    return false;
  }
  if (auto m = mode_number(piece, kMouseModes)) {
    mouse_mode = set ? *m : 0;
    return true;
  }
  if (auto e = mode_number(piece, kMouseEncodings)) {
    mouse_encoding = set ? *e : 0;
    return true;
  }
  return false;
}

void OutputScanner::parse_kitty_keys() {
  std::string_view action = "t";
  bool more = false;
  std::string_view keys = apc.view();
  for (;;) {
    auto comma = keys.find(',');
    auto piece = keys.substr(0, comma);
    if (piece.size() > 1) {
      if (piece.starts_with("a=")) action = piece.substr(2);
      if (piece == "m=1") more = true;
    }
    if (comma == std::string_view::npos) break;
    keys.remove_prefix(comma + 1);
  }
  if (action.size() != 1) return;
  switch (action[0]) {
    case 't':
    case 'T':
    case 'f': kitty_chunking = more; break;
    case 'd':
      kitty_chunking = false;
      reset_seen = true;
      break;
    default: break;
  }
}

std::optional<std::string> build_sync_end_replacement(std::string_view params_after_question) {
  std::string out = "\x1b[?";
  bool any = false;
  for_each_piece(params_after_question, [&](std::string_view piece) {
    if (piece == "2026") return;
    if (any) out += ';';
    out += piece;
    any = true;
  });
  if (!any) return std::nullopt;
  out += 'l';
  return out;
}

}  // namespace vantok::overlay
