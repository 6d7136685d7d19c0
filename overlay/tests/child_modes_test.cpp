// What a child switches on, the user's terminal gets back: the host stream of
// a session is read by a tracker of modes, colours and the cursor shape that
// knows nothing of the session, and by an independent VT screen.

#include <signal.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/text.hpp"
#include "vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using testing::SessionTerminal;

class QuietHandler : public OverlayHandler {};

// The terminal settings a host stream leaves behind, read the way a terminal
// reads them: numbers with any number of leading zeros.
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
    return out;
  }

 private:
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

  void control(std::string_view params, char final_byte) {
    if (params.starts_with('?') && (final_byte == 'h' || final_byte == 'l')) {
      for (unsigned long m : numbers(params.substr(1))) {
        if (m == 47 || m == 1047) m = 1049;  // one alternate screen
        if (m != 0 && m != 25 && m != 7) modes_[m] = final_byte == 'h';
      }
    } else if (params.ends_with(' ') && final_byte == 'q') {
      shape_ = numbers(params.substr(0, params.size() - 1)).front();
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
};

TEST(SettingsTracker, ReadsWhatATerminalReads) {
  SettingsTracker t;
  t.feed("\x1b[?0001049;5h\x1b]004;1;red\x07\x1b]11;black\x1b\\\x1b[0003 q");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?5", "?1049", "colour 11", "palette", "cursor shape 3"}));
  t.feed("\x1b[?47l\x1b[?5l\x1b]104\x1b\\\x1b]111\x07\x1b[ q");
  EXPECT_TRUE(t.changed().empty());
}

struct SettingCase {
  const char* name;
  std::string plain;
  std::string zeros;
  std::string overlong;
};

// A private mode set plainly, with leading zeros, and late in a CSI far
// longer than any fixed buffer.
SettingCase private_mode_case(const char* name, const std::string& number) {
  std::string padding;
  for (int i = 0; i < 20; ++i) padding += "000000025;";
  return {name, "\x1b[?" + number + "h", "\x1b[?0000" + number + "h", "\x1b[?" + padding + number + "h"};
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
          "\x1b]" + number + ";" + longer + "\x07"};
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
      colour_case("palette", "4", "1;rgb:ff/00/00"),
      colour_case("foreground", "10", "rgb:ff/ff/ff"),
      colour_case("background", "11", "rgb:00/00/00"),
      colour_case("cursor_colour", "12", "rgb:ff/00/ff"),
      {"cursor_shape", "\x1b[5 q", "\x1b[0005 q", "\x1b[" + std::string(300, '0') + "5 q"},
  };
}

enum class Form { Plain, Zeros, Overlong };
enum class Ending { Exits, Killed };

struct ChildCase {
  SettingCase setting;
  Form form;
  Ending ending;
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.setting.name; }

class ChildSettings : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildSettings, AreAllBackAtTheEnd) {
  const ChildCase& c = GetParam();
  const std::string& bytes =
      c.form == Form::Plain ? c.setting.plain : c.form == Form::Zeros ? c.setting.zeros : c.setting.overlong;
  const std::string script = c.ending == Ending::Exits ? "printf '%s' \"$1\"" : "printf '%s' \"$1\"; kill -9 $$";
  SessionTerminal terminal([&] {
    QuietHandler handler;
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", script, "sh", bytes});
    options.mouse_capture = true;
    return OverlaySession::run(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.wait_exit().has_value()) << terminal.error();
  // The child's bytes went through to the terminal, then the end.
  ASSERT_NE(terminal.host().find(bytes), std::string::npos) << escape_debug(terminal.host());
  SettingsTracker tracker;
  tracker.feed(terminal.host());
  EXPECT_EQ(tracker.changed(), std::vector<std::string>{}) << escape_debug(terminal.host());
}

std::vector<ChildCase> child_cases() {
  std::vector<ChildCase> out;
  for (const auto& s : setting_cases()) {
    for (Form f : {Form::Plain, Form::Zeros, Form::Overlong}) {
      for (Ending e : {Ending::Exits, Ending::Killed}) out.push_back({s, f, e});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, ChildSettings, ::testing::ValuesIn(child_cases()), [](const auto& info) {
  const ChildCase& c = info.param;
  const char* form = c.form == Form::Plain ? "plain" : c.form == Form::Zeros ? "zeros" : "overlong";
  return std::string(c.setting.name) + "_" + form + (c.ending == Ending::Exits ? "_exits" : "_killed");
});

// (row, column) of the cursor and the text of its row above, on a VT screen
// that saw the whole host stream.
struct EndPosition {
  int row = 0;
  int column = 0;
  std::string row_above;
};

EndPosition end_position(std::string_view host) {
  render::VtScreen screen(24, 80);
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
                      LineCase{"inside_a_sequence", "abc\x1b[1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
