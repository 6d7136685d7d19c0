#include "vantok/test_support/settings_tracker.hpp"

#include <algorithm>
#include <tuple>

namespace vantok::test_support {
namespace {

std::vector<unsigned long> tracker_numbers(std::string_view s) {
  std::vector<unsigned long> out(1, 0);
  for (char c : s) {
    if (c == ';' || c == ':') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = std::min<unsigned long>(out.back() * 10 + static_cast<unsigned long>(c - '0'), 1'000'000'000'000);
    }
  }
  return out;
}

// The modes xterm 379 and kitty start set (DECRQM with nothing configured),
// and the switching of screens, which xterm allows from the start.
bool starts_set(unsigned long m) {
  return m == 8 || m == 35 || m == 1010 || m == 1034 || m == 1035 || m == 1040 || m == 1046 || m == 1070;
}

}  // namespace

constexpr std::string_view kBlack = "rgb:0000/0000/0000";

SettingsTracker::SettingsTracker(Reading reading, int columns, TrackerStart start)
    : reading_(reading),
      kind_(reading),
      columns_(columns),
      tabs_(default_tabs()),
      start_rows_(start.rows),
      rows_(start.rows),
      width_(columns),
      start_style_(start.cursor_style != 0 ? start.cursor_style : reading == Reading::Xterm ? 2 : 1),
      track_titles_(start.titles) {
  shape_ = start_style_;
  special_.fill(std::string(kBlack));
}

std::set<int> SettingsTracker::default_tabs() const {
  std::set<int> out;
  // The first column's too (xterm's DECTABSR: 1/9/17...).
  for (int column = 0; column < columns_; column += 8) out.insert(column);
  return out;
}

void SettingsTracker::feed(std::string_view bytes) {
  std::string plain;
  reading_.feed(bytes, plain);
  read(plain);
}

// Plain sequences only: every one whole, every string closed by ESC \.
void SettingsTracker::read(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (tek_) {
      // The reading hands on the ESC's ETX as a control of its own.
      if (bytes[i] == '\x03') tek_ = false;
      continue;
    }
    if (bytes[i] == '\r' && !vt52_) cursor_.column = 0;
    if (bytes[i] == '\x0e' || bytes[i] == '\x0f') gl_ = bytes[i] == '\x0e' ? 1 : 0;
    // A character takes a single shift.
    if (static_cast<unsigned char>(bytes[i]) >= 0x20 && bytes[i] != '\x7f') single_shift_ = false;
    if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) continue;
    const char kind = bytes[i + 1];
    if (vt52_) {
      // VT52 reads ESC and one byte; only ESC < leaves it, at the VT100
      // level and 80 columns (measured).
      if (kind == '<') {
        vt52_ = false;
        level_ = 61;
        width_ = 80;
      }
      ++i;
      continue;
    }
    if (kind >= 0x20 && kind <= 0x2F) {
      // One intermediate and a final; more intermediates, nothing known.
      std::size_t end = i + 1;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
      if (end == i + 2 && end < bytes.size()) escape(kind, bytes[end]);
      i = end;
    } else if (kind == 'H') {
      tabs_.insert(cursor_.column);
      ++i;
    } else if (kind == 'c') {
      // RIS: the modes, the primary screen, the cursor and the tab stops
      // back at their defaults.
      modes_.clear();
      ansi_modes_.clear();
      modify_keys_.clear();
      screen_ = 0;
      cursor_ = {};
      saved_ = {};
      tabs_ = default_tabs();
      charsets_ = {"(B", ")B", "*B", "+B"};
      gl_ = 0;
      gr_ = 2;
      single_shift_ = protection_ = false;
      level_ = 63;
      title_modes_ = 0;
      shape_ = start_style_;
      ++i;
    } else if (kind == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end >= bytes.size()) return;
      control(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end;
    } else if (kind == ']') {
      const std::size_t end = std::min(bytes.find('\x1b', i + 2), bytes.size());
      osc(bytes.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (std::string_view("NOno~}|").find(kind) != std::string_view::npos) {
      // The single shifts, and the shifts into GL and GR.
      if (kind == 'N' || kind == 'O') single_shift_ = true;
      if (kind == 'n' || kind == 'o') gl_ = kind == 'n' ? 2 : 3;
      if (kind == '~' || kind == '}' || kind == '|') gr_ = kind == '~' ? 1 : kind == '}' ? 2 : 3;
      ++i;
    } else if (kind == '7' || kind == '8') {
      kind == '7' ? save(screen_) : restore(screen_);
      ++i;
    } else if (kind >= 0x30 && kind <= 0x7E) {
      ++i;  // another escape's final: no character
    }
  }
}

void SettingsTracker::escape(char intermediate, char final_byte) {
  // Designations: G0 to G3 of 94 characters, G1 to G3 of 96.
  const std::string_view designators = "()*+-./";
  if (const auto g = designators.find(intermediate); g != std::string_view::npos) {
    charsets_[g < 4 ? g : g - 3] = std::string{intermediate, final_byte};
  }
  if (intermediate == '%') other_charset_ = final_byte != 'G';
  if (intermediate == ' ' && (final_byte == 'F' || final_byte == 'G')) eight_bit_ = final_byte == 'G';
}

std::vector<std::string> SettingsTracker::changed() const {
  std::vector<std::string> out;
  if (vt52_) out.push_back("VT52 mode");
  if (tek_) out.push_back("Tektronix mode");
  if (other_charset_) out.push_back("character set");
  if (eight_bit_) out.push_back("8-bit controls");
  if (tabs_ != default_tabs()) out.push_back("tab stops");
  for (const auto& [mode, on] : modes_) {
    if (on != starts_set(mode)) out.push_back("?" + std::to_string(mode));
  }
  for (const auto& [mode, on] : ansi_modes_) {
    if (on != (mode == 12)) out.push_back("ANSI " + std::to_string(mode));
  }
  for (const auto& [resource, value] : modify_keys_) {
    if (value != 0) out.push_back("modify keys " + std::to_string(resource) + " " + std::to_string(value));
  }
  for (const auto& name : colours_) out.push_back(name);
  if (shape_ != start_style_) out.push_back("cursor shape " + std::to_string(shape_));
  if (cursor_.origin) out.push_back("origin mode");
  if (cursor_.rendition) out.push_back("rendition");
  if (!title_stack_.empty()) out.push_back(std::to_string(title_stack_.size()) + " titles");
  if (track_titles_ && (!title_.empty() || !icon_.empty())) out.push_back("title");
  if (charsets_[0] != "(B" || charsets_[1] != ")B") out.push_back("G0 or G1");
  if (gl_ != 0) out.push_back("GL");
  if (kind_ == Reading::Xterm) xterm_changes(out);
  for (int screen : {0, 1}) {
    const std::vector<unsigned long>& stack = keyboard_[screen];
    const std::string where = screen == 0 ? " on the primary screen" : " on the alternate screen";
    if (stack.size() > 1) out.push_back(std::to_string(stack.size() - 1) + " keyboard entries" + where);
    if (stack.size() == 1 && stack.back() != 0) out.push_back("keyboard flags" + where);
  }
  return out;
}

void SettingsTracker::xterm_changes(std::vector<std::string>& out) const {
  if (charsets_[2] != "*B" || charsets_[3] != "+B") out.push_back("G2 or G3");
  if (gr_ != 2) out.push_back("GR");
  if (single_shift_) out.push_back("single shift");
  if (protection_) out.push_back("protection");
  if (level_ != 63) out.push_back("level " + std::to_string(level_));
  if (size_unknown_ || rows_ != start_rows_ || width_ != columns_) out.push_back("size");
  if (full_screen_) out.push_back("full screen");
  if (title_modes_ != 0) out.push_back("title modes");
  for (const std::string& colour : special_) {
    if (colour != kBlack) {
      out.push_back("special colours");
      break;
    }
  }
}

// What xterm's soft reset puts back of what is tracked.
void SettingsTracker::soft_reset() {
  charsets_ = {"(B", ")B", "*B", "+B"};
  gl_ = 0;
  gr_ = 2;
  single_shift_ = protection_ = false;
  cursor_.origin = false;
  cursor_.rendition = false;
}

// As DECRQSS answers it in xterm: 0 is 1, and the blink is ?12.
void SettingsTracker::cursor_style(unsigned long style) {
  shape_ = std::max(style, 1UL);
  if (kind_ == Reading::Xterm) modes_[12] = shape_ % 2 == 1;
}

void SettingsTracker::window_op(const std::vector<unsigned long>& n) {
  const unsigned long op = n.front();
  if (op == 22 && title_stack_.size() < 10) title_stack_.emplace_back(title_, icon_);
  if (op == 23 && !title_stack_.empty()) {
    std::tie(title_, icon_) = title_stack_.back();
    title_stack_.pop_back();
  }
  // xterm's clamp of a number too long: no operation.
  if (kind_ != Reading::Xterm || op >= 65535) return;
  const auto arg = [&](std::size_t i) { return i < n.size() ? n[i] : 0; };
  if (op == 8) {
    if (arg(1) != 0) rows_ = static_cast<int>(std::min(arg(1), 100000UL));
    if (arg(2) != 0) width_ = static_cast<int>(std::min(arg(2), 100000UL));
    if (arg(1) != 0 && arg(2) != 0) size_unknown_ = false;
  }
  if (op >= 24) rows_ = static_cast<int>(std::min(op, 100000UL));
  if (op == 4) size_unknown_ = true;
  // Full screen, also without window operations; 2 toggles it.
  if (op == 10 && arg(1) <= 2) full_screen_ = arg(1) == 2 ? !full_screen_ : arg(1) == 1;
}

void SettingsTracker::private_mode(unsigned long m, bool set) {
  // xterm's clamp of a number too long: no mode.
  if (m >= 65535) return;
  // The blink is the cursor style's in xterm.
  if (m == 12 && kind_ == Reading::Xterm) shape_ = set ? shape_ - (shape_ % 2 == 0) : shape_ + (shape_ % 2);
  switch (m) {
    case 2:
      // kitty has no VT52 mode.
      if (kind_ == Reading::Xterm) vt52_ = !set;
      return;
    case 38:
      // Nor a Tektronix window.
      if (kind_ == Reading::Xterm) tek_ = set;
      return;
    case 6: cursor_.origin = set; return;
    case 1048: set ? save(screen_) : restore(screen_); return;
    case 1049:
      if (set) save(0);
      screen_ = set ? 1 : 0;
      if (!set) restore(0);
      break;
    case 47:
    case 1047:
      screen_ = set ? 1 : 0;
      m = 1049;  // one alternate screen
      break;
    default: break;
  }
  if (m != 0 && m != 25 && m != 7) modes_[m] = set;
}

void SettingsTracker::keyboard(char marker, std::string_view params) {
  std::vector<unsigned long>& stack = keyboard_[screen_];
  const std::vector<unsigned long> n = tracker_numbers(params);
  if (marker == '>') stack.push_back(n[0]);
  if (marker == '<') {
    for (unsigned long k = std::max(n[0], 1UL); k > 0 && stack.size() > 1; --k) stack.pop_back();
  }
  if (marker == '=') {
    const unsigned long how = n.size() > 1 ? n[1] : 1;
    unsigned long& flags = stack.back();
    flags = how == 1 ? n[0] : how == 2 ? flags | n[0] : how == 3 ? flags & ~n[0] : flags;
  }
}

void SettingsTracker::control(std::string_view all, char final_byte) {
  const char marker = all.empty() ? 0 : all.front();
  const bool private_marker = marker == '?' || marker == '<' || marker == '=' || marker == '>';
  // A marker only first, intermediates only last: else no terminal acts.
  std::string_view params = all;
  while (!params.empty() && params.back() >= 0x20 && params.back() <= 0x2F) params.remove_suffix(1);
  const std::string_view inter = all.substr(params.size());
  for (std::size_t i = private_marker ? 1 : 0; i < params.size(); ++i) {
    if ((params[i] >= 0x3C && params[i] <= 0x3F) || (params[i] >= 0x20 && params[i] <= 0x2F)) return;
  }
  if (!inter.empty()) {
    if (private_marker) return;
    const auto n = tracker_numbers(params);
    if (inter == " " && final_byte == 'q') cursor_style(n.front());
    if (inter == "\"" && final_byte == 'p') {
      // DECSCL: 8-bit controls unless the second parameter asks for 7.
      eight_bit_ = n[0] >= 62 && (n.size() < 2 || n[1] != 1);
      if (kind_ == Reading::Xterm && n[0] >= 61 && n[0] <= 65) {
        level_ = n[0];
        soft_reset();
      }
    }
    if (kind_ != Reading::Xterm) return;
    if (inter == "!" && final_byte == 'p') soft_reset();
    // DECSCA: xterm reports it until a soft reset.
    if (inter == "\"" && final_byte == 'q' && n[0] == 1) protection_ = true;
    // DECSCPP: 80 or 132 columns.
    if (inter == "$" && final_byte == '|') width_ = n[0] > 80 ? 132 : 80;
    return;
  }
  if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
    for (unsigned long m : tracker_numbers(params.substr(1))) private_mode(m, final_byte == 'h');
  } else if (marker == '?' && final_byte == 's') {
    for (unsigned long m : tracker_numbers(params.substr(1))) {
      const auto now = modes_.find(m == 47 || m == 1047 ? 1049 : m);
      saved_modes_[m] = now != modes_.end() ? now->second : starts_set(m);
    }
  } else if (marker == '?' && final_byte == 'r') {
    for (unsigned long m : tracker_numbers(params.substr(1))) {
      if (const auto saved = saved_modes_.find(m); saved != saved_modes_.end()) private_mode(m, saved->second);
    }
  } else if (final_byte == 'u' && private_marker) {
    keyboard(marker, params.substr(1));
  } else if (marker == '>' && (final_byte == 'm' || final_byte == 'n')) {
    // XTMODKEYS: set, put back by its reset form (or all without
    // parameters), disabled by CSI > Pp n (modifyFunctionKeys by default).
    const auto n = tracker_numbers(params.substr(1));
    // Resources 3 and 5 are reserved: no resource.
    const auto resource = [](unsigned long r) { return r <= 2 || r == 4; };
    if (final_byte == 'n') {
      const unsigned long r = params.size() > 1 ? n[0] : 2;
      if (resource(r)) modify_keys_[r] = -1;
    } else if (params.size() == 1) {
      modify_keys_.clear();
    } else if (resource(n[0])) {
      modify_keys_[n[0]] = n.size() > 1 ? static_cast<long>(std::min<unsigned long>(n[1], 1000)) : 0;
    }
  } else if (marker == '>' && (final_byte == 't' || final_byte == 'T') && kind_ == Reading::Xterm) {
    // XTSMTITLE and XTRMTITLE.
    for (unsigned long m : tracker_numbers(params.substr(1))) {
      if (m > 3) continue;
      if (final_byte == 't') title_modes_ |= 1u << m;
      if (final_byte == 'T') title_modes_ &= ~(1u << m);
    }
  } else if (private_marker) {
    return;
  } else if (final_byte == 'h' || final_byte == 'l') {
    for (unsigned long m : tracker_numbers(params)) {
      if (m == 2 || m == 4 || m == 12 || m == 20) ansi_modes_[m] = final_byte == 'h';
      // kitty keeps private mode n as mode 32 n, which an ANSI mode reaches
      // (measured; the screens excepted: 33568 switches none).
      const unsigned long k = m / 32;
      if (kind_ == Reading::Kitty && m % 32 == 0 && k != 0 && k < 2048 && k != 47 && k != 1047 && k != 1048 &&
          k != 1049) {
        private_mode(k, final_byte == 'h');
      }
    }
    return;
  } else if (final_byte == 'g') {
    const unsigned long n = tracker_numbers(params).front();
    if (n == 3) tabs_.clear();
    if (n == 0) tabs_.erase(cursor_.column);
  } else if (final_byte == 'C') {
    const unsigned long n = std::clamp<unsigned long>(tracker_numbers(params).front(), 1, columns_);
    cursor_.column = std::min<int>(columns_ - 1, cursor_.column + static_cast<int>(n));
  } else if (final_byte == 'H' || final_byte == 'f') {
    const auto n = tracker_numbers(params);
    cursor_.column = n.size() > 1 ? static_cast<int>(std::clamp<unsigned long>(n[1], 1, columns_)) - 1 : 0;
  } else if (final_byte == 'm') {
    const auto n = tracker_numbers(params);
    cursor_.rendition = std::any_of(n.begin(), n.end(), [](unsigned long v) { return v != 0; });
  } else if (final_byte == 't') {
    window_op(tracker_numbers(params));
  } else if (final_byte == 's' || final_byte == 'u') {
    final_byte == 's' ? save(screen_) : restore(screen_);
  }
}

void SettingsTracker::osc(std::string_view payload) {
  // The number is the digits before the first ';', nothing else.
  const auto semi = payload.find(';');
  const std::string_view digits = payload.substr(0, semi);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return;
  const unsigned long number = tracker_numbers(digits).front();
  if (number == 104) colours_.erase("palette");
  // The title and the icon.
  if (number <= 2 && semi != std::string_view::npos) {
    const std::string text(payload.substr(semi + 1));
    if (number != 1) title_ = text;
    if (number != 2) icon_ = text;
  }
  if (number >= 110 && number <= 119) colours_.erase("colour " + std::to_string(number - 100));
  if (semi == std::string_view::npos) return;
  // The fields: index and colour pairs for 4, one colour each from the
  // numbered one on for 10 to 19, pairs for 5; "?" asks and sets nothing.
  std::vector<std::string_view> fields;
  for (std::string_view rest = payload.substr(semi + 1);;) {
    const auto next = rest.find(';');
    fields.push_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  // A colour is written in ASCII; a palette index in digits.
  auto colour = [](std::string_view f) {
    return f != "?" && std::any_of(f.begin(), f.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  };
  auto index = [](std::string_view f) { return !f.empty() && f.find_first_not_of("0123456789") == f.npos; };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const bool sets = colour(fields[i]);
    if (number == 4 && i % 2 == 1 && sets && index(fields[i - 1])) colours_.insert("palette");
    // xterm's special colours, by index.
    if (number == 5 && i % 2 == 1 && sets && index(fields[i - 1]) && kind_ == Reading::Xterm) {
      const unsigned long k = tracker_numbers(fields[i - 1]).front();
      if (k < special_.size()) special_[k] = std::string(fields[i]);
    }
    if (number >= 10 && number + i <= 19 && sets) colours_.insert("colour " + std::to_string(number + i));
  }
}

}  // namespace vantok::test_support
