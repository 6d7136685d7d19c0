// What a child switches on, the user's terminal gets back: the host stream of
// a session is read by a tracker of modes, colours and the cursor shape that
// knows nothing of the session, and by an independent VT screen.

#include <signal.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using testing::SessionTerminal;

class QuietHandler : public OverlayHandler {};

// The terminal settings a host stream leaves behind, read the way a terminal
// reads them: numbers with any number of leading zeros, a cursor save that
// keeps origin mode and the pen (per screen), a title stack of ten, and a
// keyboard protocol stack per screen.
class SettingsTracker {
 public:
  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) continue;
      const char kind = bytes[i + 1];
      if (kind == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end >= bytes.size()) return;
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (kind == ']') {
        std::size_t end = i + 2;
        while (end < bytes.size() && bytes[end] != '\x07' && bytes[end] != '\x1b') ++end;
        osc(bytes.substr(i + 2, end - i - 2));
        i = end;
      } else if (kind == '7' || kind == '8') {
        kind == '7' ? save(screen_) : restore(screen_);
        ++i;
      }
    }
  }

  // What is still changed, by name; empty when all is back at its default.
  std::vector<std::string> changed() const {
    std::vector<std::string> out;
    for (const auto& [mode, on] : modes_) {
      if (on) out.push_back("?" + std::to_string(mode));
    }
    for (const auto& name : colours_) out.push_back(name);
    if (shape_ != 0) out.push_back("cursor shape " + std::to_string(shape_));
    if (cursor_.origin) out.push_back("origin mode");
    if (cursor_.rendition) out.push_back("rendition");
    if (titles_ != 0) out.push_back(std::to_string(titles_) + " titles");
    for (int screen : {0, 1}) {
      const std::vector<unsigned long>& stack = keyboard_[screen];
      const std::string where = screen == 0 ? " on the primary screen" : " on the alternate screen";
      if (stack.size() > 1) out.push_back(std::to_string(stack.size() - 1) + " keyboard entries" + where);
      if (stack.size() == 1 && stack.back() != 0) out.push_back("keyboard flags" + where);
    }
    return out;
  }

 private:
  struct Cursor {
    bool origin = false;
    bool rendition = false;
  };

  static std::vector<unsigned long> numbers(std::string_view s) {
    std::vector<unsigned long> out(1, 0);
    for (char c : s) {
      if (c == ';') {
        out.push_back(0);
      } else if (c >= '0' && c <= '9') {
        out.back() = std::min<unsigned long>(out.back() * 10 + static_cast<unsigned long>(c - '0'), 1'000'000);
      }
    }
    return out;
  }

  void save(int screen) { saved_[screen] = cursor_; }
  // Nothing saved puts the defaults back.
  void restore(int screen) { cursor_ = saved_[screen].value_or(Cursor{}); }

  void private_mode(unsigned long m, bool set) {
    switch (m) {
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

  void keyboard(char marker, std::string_view params) {
    std::vector<unsigned long>& stack = keyboard_[screen_];
    const std::vector<unsigned long> n = numbers(params);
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

  void control(std::string_view params, char final_byte) {
    const char marker = params.empty() ? 0 : params.front();
    const bool private_marker = marker == '?' || marker == '<' || marker == '=' || marker == '>';
    if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
      for (unsigned long m : numbers(params.substr(1))) private_mode(m, final_byte == 'h');
    } else if (params.ends_with(' ') && final_byte == 'q') {
      shape_ = numbers(params.substr(0, params.size() - 1)).front();
    } else if (final_byte == 'u' && private_marker) {
      keyboard(marker, params.substr(1));
    } else if (private_marker) {
      return;
    } else if (final_byte == 'm') {
      const auto n = numbers(params);
      cursor_.rendition = std::any_of(n.begin(), n.end(), [](unsigned long v) { return v != 0; });
    } else if (final_byte == 't') {
      const unsigned long op = numbers(params).front();
      if (op == 22) titles_ = std::min(titles_ + 1, 10);
      if (op == 23) titles_ = std::max(titles_ - 1, 0);
    } else if (final_byte == 's' || final_byte == 'u') {
      final_byte == 's' ? save(screen_) : restore(screen_);
    }
  }

  void osc(std::string_view payload) {
    const auto semi = payload.find(';');
    const unsigned long number = numbers(payload.substr(0, semi)).front();
    const std::string_view rest = semi == std::string_view::npos ? "" : payload.substr(semi + 1);
    if (number == 104) colours_.erase("palette");
    if (number >= 110 && number <= 112) colours_.erase("colour " + std::to_string(number - 100));
    if (number == 4 && rest.find(";?") == std::string_view::npos) colours_.insert("palette");
    if (number >= 10 && number <= 12 && rest != "?") colours_.insert("colour " + std::to_string(number));
  }

  std::map<unsigned long, bool> modes_;
  std::set<std::string> colours_;
  unsigned long shape_ = 0;
  int screen_ = 0;
  Cursor cursor_;
  std::array<std::optional<Cursor>, 2> saved_;
  int titles_ = 0;
  // Per screen: the flags below every push first.
  std::array<std::vector<unsigned long>, 2> keyboard_{std::vector<unsigned long>{0}, std::vector<unsigned long>{0}};
};

TEST(SettingsTracker, ReadsWhatATerminalReads) {
  SettingsTracker t;
  t.feed("\x1b[?0001049;5h\x1b]004;1;red\x07\x1b]11;black\x1b\\\x1b[0003 q");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?5", "?1049", "colour 11", "palette", "cursor shape 3"}));
  t.feed("\x1b[?47l\x1b[?5l\x1b]104\x1b\\\x1b]111\x07\x1b[ q");
  EXPECT_TRUE(t.changed().empty());
  // A cursor restore brings origin mode and the pen back.
  t.feed("\x1b[?6h\x1b[31m\x1b" "7\x1b[?6l\x1b[m\x1b" "8");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"origin mode", "rendition"}));
  t.feed("\x1b[?6l\x1b[0m\x1b[22t\x1b[22;2t\x1b[23t");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"1 titles"}));
  t.feed("\x1b[23t\x1b[>1u\x1b[?1049h\x1b[>3u\x1b[>5u\x1b[<u\x1b[=1;2u");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?1049", "1 keyboard entries on the primary screen",
                                                    "1 keyboard entries on the alternate screen"}));
  t.feed("\x1b[<5u\x1b[?1049l\x1b[<u\x1b[=5u");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"keyboard flags on the primary screen"}));
  t.feed("\x1b[=0;1u");
  EXPECT_TRUE(t.changed().empty());
}

struct SettingCase {
  const char* name;
  std::string plain;
  std::string zeros;
  std::string overlong;
  // The setting as the 71st parameter of a list; empty when it takes none.
  std::string late;
};

std::string repeated(std::string_view bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes;
  return out;
}

// A private mode set plainly, with leading zeros, late in a CSI far longer
// than any fixed buffer, and after more parameters than are kept.
SettingCase private_mode_case(const char* name, const std::string& number) {
  const std::string padding = repeated("000000025;", 20);
  return {name, "\x1b[?" + number + "h", "\x1b[?0000" + number + "h", "\x1b[?" + padding + number + "h",
          "\x1b[?" + repeated("1;", 70) + number + "h"};
}

// An OSC colour string, its number with leading zeros, and one long string.
SettingCase colour_case(const char* name, const std::string& number, const std::string& fields) {
  std::string longer = fields;
  if (number == "4") {
    for (int i = 0; i < 30; ++i) longer += ";" + std::to_string(i) + ";rgb:12/34/56";
  } else {
    longer = "rgb:" + std::string(300, '1') + "/22/33";
  }
  return {name, "\x1b]" + number + ";" + fields + "\x07", "\x1b]000" + number + ";" + fields + "\x1b\\",
          "\x1b]" + number + ";" + longer + "\x07", ""};
}

std::vector<SettingCase> setting_cases() {
  return {
      private_mode_case("alternate_screen", "1049"),
      private_mode_case("alternate_screen_47", "47"),
      private_mode_case("mouse_1000", "1000"),
      private_mode_case("mouse_1003", "1003"),
      private_mode_case("mouse_x10", "9"),
      private_mode_case("mouse_highlight", "1001"),
      private_mode_case("mouse_utf8", "1005"),
      private_mode_case("mouse_sgr", "1006"),
      private_mode_case("mouse_urxvt", "1015"),
      private_mode_case("alternate_scroll", "1007"),
      private_mode_case("synchronized_output", "2026"),
      private_mode_case("reverse_video", "5"),
      private_mode_case("left_right_margins", "69"),
      private_mode_case("origin_mode", "6"),
      private_mode_case("cursor_blink", "12"),
      colour_case("palette", "4", "1;rgb:ff/00/00"),
      colour_case("foreground", "10", "rgb:ff/ff/ff"),
      colour_case("background", "11", "rgb:00/00/00"),
      colour_case("cursor_colour", "12", "rgb:ff/00/ff"),
      {"cursor_shape", "\x1b[5 q", "\x1b[0005 q", "\x1b[" + std::string(300, '0') + "5 q", ""},
      // Origin mode saved with the cursor, which the end's own cursor save
      // and restore bring back.
      {"origin_mode_saved", "\x1b[?6h\x1b" "7\x1b[?6l", "\x1b[?0006h\x1b[?1048h\x1b[?6l\x1b[?1048l",
       "\x1b[?6h\x1b[?1049h\x1b[?6l", ""},
      // A pen saved with the cursor comes back the same way.
      {"rendition", "\x1b[31m\x1b[?1049h", "\x1b[0031m\x1b" "7\x1b[m\x1b" "8",
       "\x1b[1;" + std::string(300, '0') + "31m\x1b[?1048h\x1b[m\x1b[?1048l", ""},
      {"title_push", "\x1b[22t", "\x1b[0022;0002t", repeated("\x1b[22t", 12) + "\x1b[23t", ""},
      {"keyboard_push", "\x1b[>1u", "\x1b[>0001u\x1b[>03u", repeated("\x1b[>1u", 3) + "\x1b[=5;1u\x1b[<u", ""},
      {"keyboard_push_alternate", "\x1b[?1049h\x1b[>1u", "\x1b[>1u\x1b[?1049h\x1b[>0001u",
       "\x1b[>1u\x1b[?1049h" + repeated("\x1b[>1u", 5) + "\x1b[<2u", ""},
  };
}

enum class Form { Plain, Zeros, Overlong, Late };
// The child exits, the child is killed, the session gets a signal.
enum class Ending { Exits, Killed, Signalled };

struct ChildCase {
  SettingCase setting;
  Form form;
  Ending ending;
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.setting.name; }

const std::string& bytes_of(const ChildCase& c) {
  switch (c.form) {
    case Form::Plain: return c.setting.plain;
    case Form::Zeros: return c.setting.zeros;
    case Form::Overlong: return c.setting.overlong;
    case Form::Late: return c.setting.late;
  }
  return c.setting.plain;
}

class ChildSettings : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildSettings, AreAllBackAtTheEnd) {
  const ChildCase& c = GetParam();
  const std::string& bytes = bytes_of(c);
  const std::string script = c.ending == Ending::Exits    ? "printf '%s' \"$1\""
                             : c.ending == Ending::Killed ? "printf '%s' \"$1\"; kill -9 $$"
                                                          : "printf '%s' \"$1\"; sleep 30";
  SessionTerminal terminal([&] {
    QuietHandler handler;
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", script, "sh", bytes});
    options.mouse_capture = true;
    return OverlaySession::run(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.started());
  // The child's bytes went through to the terminal after the session's
  // start, in order; the session adds its own after a screen switch.
  auto went_through = [&](const std::string& host) {
    constexpr std::string_view start = "\x1b[?1006h\x1b[?1003h";
    const std::size_t from = host.find(start);
    if (from == std::string::npos) return false;
    std::size_t at = 0;
    for (char b : std::string_view(host).substr(from + start.size())) at += at < bytes.size() && bytes[at] == b;
    return at == bytes.size();
  };
  if (c.ending == Ending::Signalled) {
    ASSERT_TRUE(terminal.wait_until(went_through)) << escape_debug(terminal.host());
    terminal.signal(SIGTERM);
  }
  ASSERT_TRUE(terminal.wait_exit().has_value()) << terminal.error();
  ASSERT_TRUE(went_through(terminal.host())) << escape_debug(terminal.host());
  SettingsTracker tracker;
  tracker.feed(terminal.host());
  EXPECT_EQ(tracker.changed(), std::vector<std::string>{}) << escape_debug(terminal.host());
}

std::vector<ChildCase> child_cases() {
  std::vector<ChildCase> out;
  for (const auto& s : setting_cases()) {
    for (Form f : {Form::Plain, Form::Zeros, Form::Overlong, Form::Late}) {
      if (f == Form::Late && s.late.empty()) continue;
      for (Ending e : {Ending::Exits, Ending::Killed, Ending::Signalled}) out.push_back({s, f, e});
    }
  }
  return out;
}

std::string child_case_name(const ::testing::TestParamInfo<ChildCase>& info) {
  const ChildCase& c = info.param;
  static constexpr std::array<const char*, 4> kForms = {"plain", "zeros", "overlong", "late"};
  static constexpr std::array<const char*, 3> kEndings = {"exits", "killed", "signalled"};
  return std::string(c.setting.name) + "_" + kForms[static_cast<std::size_t>(c.form)] + "_" +
         kEndings[static_cast<std::size_t>(c.ending)];
}

INSTANTIATE_TEST_SUITE_P(Table, ChildSettings, ::testing::ValuesIn(child_cases()), child_case_name);

// (row, column) of the cursor and the text of its row above, on a VT screen
// that saw the whole host stream.
struct EndPosition {
  int row = 0;
  int column = 0;
  std::string row_above;
};

EndPosition end_position(std::string_view host) {
  test_support::VtScreen screen(24, 80);
  screen.feed(host);
  const auto [row, column] = screen.cursor();
  return {row, column, row > 0 ? screen.row_text(row - 1) : ""};
}

TEST(SessionEndLine, HotKeyAfterAPromptWithoutLineFeedEndsOnAFreshLine) {
  SessionTerminal terminal([] {
    QuietHandler handler;
    return OverlaySession::run(OverlayOptions::defaults().with_command({"sh", "-c", "printf 'inner$ '; sleep 30"}),
                               handler);
  });
  ASSERT_TRUE(terminal.wait_for("inner$ ")) << escape_debug(terminal.host());
  terminal.send("\x1d");
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.column, 0) << escape_debug(terminal.host());
  EXPECT_EQ(end.row, 1);
  EXPECT_EQ(end.row_above, "inner$");
}

TEST(SessionEndLine, ASignalPutsTheCursorBackAfterResettingOriginMode) {
  SessionTerminal terminal([] {
    QuietHandler handler;
    return OverlaySession::run(
        OverlayOptions::defaults().with_command({"sh", "-c", "printf 'one\\n\\033[?6h\\033[5;3Hxyz'; sleep 30"}),
        handler);
  });
  ASSERT_TRUE(terminal.wait_for("xyz")) << escape_debug(terminal.host());
  terminal.signal(SIGTERM);
  ASSERT_TRUE(terminal.wait_exit().has_value());
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.row, 4) << escape_debug(terminal.host());
  EXPECT_EQ(end.column, 5);
}

struct LineCase {
  const char* name;
  std::string output;
  int row;  // where the cursor ends, always in column 0
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SessionEndLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SessionEndLines, ChildExitEndsInColumnZeroWithoutAnEmptyLine) {
  const LineCase& c = GetParam();
  SessionTerminal terminal([&] {
    QuietHandler handler;
    return OverlaySession::run(
        OverlayOptions::defaults().with_command({"sh", "-c", "printf '%s' \"$1\"", "sh", c.output}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.column, 0) << escape_debug(terminal.host());
  EXPECT_EQ(end.row, c.row) << escape_debug(terminal.host());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SessionEndLines,
    ::testing::Values(LineCase{"no_final_line_feed", "last line", 1}, LineCase{"final_line_feed", "line\n", 1},
                      LineCase{"nothing", "", 0}, LineCase{"full_width_line", std::string(80, 'x'), 1},
                      // Leaving the alternate screen puts back the cursor saved on entry.
                      LineCase{"alternate_screen_left_open", "one\n12345\x1b[?1049h\x1b[10;10Hvi", 2},
                      LineCase{"inside_a_sequence", "abc\x1b[1", 1},
                      // Resetting origin mode homes the cursor; it goes back.
                      LineCase{"origin_mode_left_on", "one\n\x1b[?6h\x1b[5;3Hxyz", 5},
                      LineCase{"origin_mode_inside_margins", "\x1b[?6h\x1b[3;10r\x1b[2;1Hxy", 4},
                      LineCase{"origin_mode_saved_by_the_alternate_screen",
                               "one\ntwo\x1b[?6h\x1b[3;1Habc\x1b[?1049h\x1b[5;5Hvi", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
