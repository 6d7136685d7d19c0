// The sandbox on a pseudo terminal whose other side is played by the test:
// a terminal that confirms key release reports, one that speaks the keyboard
// protocol without them, and one that does not know the protocol. Held-key
// input must follow the terminal's confirmation, never the request alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "vantok/test_support/pty_program.hpp"
#include "temp_dir.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

enum class Protocol {
  None,        // answers only the device attributes
  NoReleases,  // takes the push but reports no event types
  Releases,    // confirms the pushed flags, release reports included
};

constexpr int kRows = 40;
constexpr int kColumns = 120;

class KeyboardTerminal : public vantok::test_support::PtyProgram {
 public:
  // Runs `vantok voxel` with `args`.
  explicit KeyboardTerminal(Protocol protocol, std::vector<std::string> args = {})
      : PtyProgram(with_program(std::move(args)), winsize{kRows, kColumns, 0, 0}),
        protocol_(protocol),
        screen_(kRows, kColumns) {}

  // Reads and answers until the screen satisfies `done`.
  template <class Done>
  bool wait_until(Done done) {
    return pump_until([&] { return done(screen()); });
  }
  bool wait_for(std::string_view text) {
    return wait_until([text](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  // The player's position as the view's XYZ line shows it.
  static std::optional<std::array<int, 3>> position(const std::string& screen) {
    static const std::regex xyz("XYZ (\\d+) / (\\d+) / (\\d+)");
    std::smatch m;
    if (!std::regex_search(screen, m, xyz)) return std::nullopt;
    return std::array<int, 3>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
  }

  std::string screen() const {
    std::string rows;
    for (int row = 0; row < kRows; ++row) rows += screen_.row_text(row) + "\n";
    return rows;
  }

 private:
  static std::vector<std::string> with_program(std::vector<std::string> args) {
    args.insert(args.begin(), {VANTOK_EXECUTABLE, "voxel"});
    return args;
  }

  void on_output(std::string_view bytes) override {
    screen_.feed(bytes);
    answer();
  }

  // Answers the keyboard-flags and device-attributes queries in the order
  // they were written, with the flags the push left in force.
  void answer() {
    static constexpr std::string_view kFlagsQuery = "\x1b[?u";
    static constexpr std::string_view kAttributes = "\x1b[c";
    static constexpr std::string_view kPush = "\x1b[>15u";
    while (true) {
      const std::size_t query = output().find(kFlagsQuery, scanned_);
      const std::size_t attributes = output().find(kAttributes, scanned_);
      const std::size_t push = output().find(kPush, scanned_);
      const std::size_t first = std::min({query, attributes, push});
      if (first == std::string::npos) {
        scanned_ = std::max(scanned_, output().size() > 8 ? output().size() - 8 : std::size_t{0});
        return;
      }
      if (first == push) {
        pushed_ = protocol_ != Protocol::None;
        scanned_ = push + kPush.size();
      } else if (first == query) {
        if (protocol_ != Protocol::None) {
          const int flags = !pushed_ ? 0 : protocol_ == Protocol::Releases ? 15 : 1;
          send("\x1b[?" + std::to_string(flags) + "u");
        }
        scanned_ = query + kFlagsQuery.size();
      } else {
        send("\x1b[?62;22c");
        scanned_ = attributes + kAttributes.size();
      }
    }
  }

  Protocol protocol_;
  vantok::test_support::VtScreen screen_;
  std::size_t scanned_ = 0;
  bool pushed_ = false;
};

struct ModeCase {
  std::string_view name;
  Protocol protocol;
  std::string_view status;
  std::string_view quit;  // how Q arrives in that terminal
};

// Test names and their listing show the case's name, not its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class VoxelInputMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(VoxelInputMode, FollowsWhatTheTerminalConfirmed) {
  const ModeCase& c = GetParam();
  KeyboardTerminal term(c.protocol);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.status)) << term.screen();
  term.send(c.quit);
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, VoxelInputMode,
    ::testing::Values(
        ModeCase{"releases", Protocol::Releases, "Held-key input on / [?] controls", "\x1b[113u"},
        ModeCase{"no_releases", Protocol::NoReleases, "Legacy input: multi-key hold unavailable / [?] controls", "q"},
        ModeCase{"no_protocol", Protocol::None, "Legacy input: multi-key hold unavailable / [?] controls", "q"}),
    [](const auto& info) { return std::string(info.param.name); });

// One press of W walks on until its release: a legacy press would move the
// player a third of a block.
TEST(VoxelOnPty, APressWalksUntilItsRelease) {
  KeyboardTerminal term(Protocol::Releases);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Held-key input on")) << term.screen();
  const auto start = KeyboardTerminal::position(term.screen());
  ASSERT_TRUE(start) << term.screen();
  term.send("\x1b[119u");
  ASSERT_TRUE(term.wait_until([&](const std::string& s) {
    const auto now = KeyboardTerminal::position(s);
    return now && (*now)[2] >= (*start)[2] + 3;
  })) << term.screen();
  term.send("\x1b[119;1:3u\x1b[113u");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
  EXPECT_NE(term.output().find("\x1b[<u"), std::string::npos) << "the keyboard flags are popped again";
}

// The input log starts with the capability report, handed over once the
// terminal was entered, then one line per event, releases included.
TEST(VoxelOnPty, InputLogOpensWithTheCapabilities) {
  const vantok::playground::TempDir dir("vantok-voxel-log");
  ASSERT_TRUE(dir.created());
  const std::filesystem::path log = dir.path() / "input.log";
  {
    KeyboardTerminal term(Protocol::Releases, {"--input-log", log.string()});
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for("Held-key input on")) << term.screen();
    term.send("\x1b[119u");
    term.send("\x1b[119;1:3u");
    term.send("\x1b[113u");
    EXPECT_EQ(term.wait_exit(), 0);
  }
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Capabilities(InputCapabilities { key_releases: true, focus_events: true })");
  const std::string_view kinds[] = {"Char('w')", "Char('w')", "Char('q')"};
  const std::string_view phases[] = {"kind: Press", "kind: Release", "kind: Press"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i + 1].starts_with("Terminal(Key(KeyEvent { code: ")) << lines[i + 1];
    EXPECT_NE(lines[i + 1].find(kinds[i]), std::string::npos) << lines[i + 1];
    EXPECT_NE(lines[i + 1].find(phases[i]), std::string::npos) << lines[i + 1];
  }
}

}  // namespace
