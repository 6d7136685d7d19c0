/*
 * Checks how a terminal profile is built in two stages. `detect` first derives names, colour, size
 * and multiplexer from an environment map and a window size, leaving graphics unprobed. The probe
 * functions then take such a profile and add what the terminal answers about Kitty and Sixel. No
 * real terminal is needed: `FakeTerminal` holds preset outcomes and hands them out through the
 * callbacks of `GraphicsProbes`. Most tests are tables whose row name is printed when an
 * expectation fails.
 */
#include <gtest/gtest.h>

#include "doctor/probe.hpp"
#include "doctor/profile.hpp"

namespace vantok::playground::doctor {
namespace {

// Stands for a failed window size query. With it, `detect` has to fall back to 100 columns by 28
// rows and report no cell size.
const std::expected<WindowSize, IoError> kNoWindow = std::unexpected(IoError(IoError::Kind::Unsupported));

TEST(TerminalProfileDetect, FromNothing) {
  const auto p = TerminalProfile::detect(MapEnvironment{}, kNoWindow);
  EXPECT_EQ(p.term, "unknown");
  EXPECT_EQ(p.terminal_name, "unknown");
  EXPECT_EQ(p.shell, "/bin/sh");
  EXPECT_FALSE(p.multiplexer.has_value());
  EXPECT_FALSE(p.truecolor);
  EXPECT_EQ(p.columns, 100);
  EXPECT_EQ(p.rows, 28);
  EXPECT_FALSE(p.cell_pixels.has_value());
  // `detect` is given only the environment and the window size, so it can't know about graphics.
  // It must say Unprobed here rather than UnicodeOnly, which is a finding.
  EXPECT_EQ(p.raster_status, RasterStatus::Unprobed);
}

TEST(TerminalProfileDetect, NameColourAndMultiplexer) {
  // An empty `multiplexer` means none may be reported. Rows that set several variables pin
  // precedence: WT_SESSION beats TERM_PROGRAM, KITTY_WINDOW_ID beats WEZTERM_EXECUTABLE,
  // TERM_PROGRAM beats ALACRITTY_SOCKET, and TMUX and ZELLIJ each beat STY. A KITTY_WINDOW_ID that
  // is set but empty still counts as present, while a TERM_PROGRAM that isn't valid UTF-8 counts
  // as absent, so the name comes from TERM.
  struct Case {
    const char* name;
    MapEnvironment env;
    std::string terminal;
    bool truecolor;
    std::optional<std::string> multiplexer;
  };
  const std::vector<Case> cases = {
      {"presence first", {{"WT_SESSION", "1"}, {"TERM_PROGRAM", "vscode"}}, "Windows Terminal", true, {}},
      {"program name", {{"TERM_PROGRAM", "vscode"}, {"TERM", "xterm"}}, "vscode", false, {}},
      {"iTerm", {{"TERM_PROGRAM", "iTerm.app"}}, "iTerm.app", true, {}},
      {"iTerm lower case", {{"TERM_PROGRAM", "iterm.app"}}, "iterm.app", false, {}},
      {"colorterm mixed case", {{"COLORTERM", "TrueColor"}, {"TERM", "xterm"}}, "xterm", true, {}},
      {"colorterm substring", {{"COLORTERM", "x24BITy"}}, "unknown", true, {}},
      {"empty kitty id", {{"KITTY_WINDOW_ID", ""}, {"TERM", "xterm-kitty"}}, "Kitty", true, {}},
      {"ghostty", {{"GHOSTTY_RESOURCES_DIR", "/x"}}, "Ghostty", true, {}},
      {"wezterm", {{"WEZTERM_EXECUTABLE", "/x"}, {"KITTY_WINDOW_ID", "1"}}, "Kitty", true, {}},
      {"alacritty after program", {{"ALACRITTY_SOCKET", "/s"}, {"TERM_PROGRAM", "tmux"}}, "tmux", false, {}},
      {"alacritty", {{"ALACRITTY_SOCKET", "/s"}}, "Alacritty", true, {}},
      {"non-UTF-8 program is absent", {{"TERM_PROGRAM", "\xff"}, {"TERM", "vt100"}}, "vt100", false, {}},
      {"tmux wins", {{"TMUX", "/t"}, {"STY", "1"}}, "unknown", false, "tmux"},
      {"zellij", {{"ZELLIJ", "0"}, {"STY", "1"}}, "unknown", false, "zellij"},
      {"screen", {{"STY", "1.pts"}}, "unknown", false, "GNU screen"},
  };
  for (const auto& c : cases) {
    const auto p = TerminalProfile::detect(c.env, kNoWindow);
    EXPECT_EQ(p.terminal_name, c.terminal) << c.name;
    // COLORTERM is matched by substring and without regard to case, so "x24BITy" gives truecolor.
    // The program name is matched exactly: "iTerm.app" gives it and "iterm.app" doesn't.
    EXPECT_EQ(p.truecolor, c.truecolor) << c.name;
    EXPECT_EQ(p.multiplexer, c.multiplexer) << c.name;
  }
}

TEST(TerminalProfileDetect, EnvironmentTextIsMadePrintable) {
  // One control character per variable: ESC, BEL and the C1 control U+0085. The last takes two
  // bytes in UTF-8 yet must become a single U+FFFD, so replacement works on code points and not on
  // bytes.
  const MapEnvironment env{{"TERM", "xterm\x1b[2J"}, {"SHELL", "/bin/\x07sh"}, {"TERM_PROGRAM", "a\u0085b"}};
  const auto p = TerminalProfile::detect(env, kNoWindow);
  // Only the ESC is replaced. The rest of the sequence stays as visible text, which no longer
  // clears the screen when the profile is printed.
  EXPECT_EQ(p.term, "xterm\uFFFD[2J");
  EXPECT_EQ(p.shell, "/bin/\uFFFDsh");
  EXPECT_EQ(p.terminal_name, "a\uFFFDb");
}

TEST(TerminalProfileDetect, WindowAndCellPixels) {
  // The cell size is the window's pixels divided by its grid: 800 / 80 = 10 wide and 560 / 28 = 20
  // high.
  const auto p = TerminalProfile::detect(MapEnvironment{}, WindowSize{80, 28, 800, 560});
  EXPECT_EQ(p.columns, 80);
  EXPECT_EQ(p.rows, 28);
  EXPECT_EQ(p.cell_pixels, (CellPixels{10, 20}));
  // Zero pixel dimensions give no cell size, rather than a cell of 0 by 0.
  EXPECT_EQ(cell_pixels_from({80, 28, 0, 0}), std::nullopt);
  // The division must be exact on both axes. 801 / 80 and 561 / 28 each leave a remainder of 1, so
  // the result is empty instead of rounded.
  EXPECT_EQ(cell_pixels_from({80, 28, 801, 560}), std::nullopt);
  EXPECT_EQ(cell_pixels_from({80, 28, 800, 561}), std::nullopt);
}

TEST(InteractiveTerminal, DumbAndRedirection) {
  // "dumb" is matched in any letter case but only as the whole name, so "dumb-ish" below still
  // counts as interactive. A false second argument rules out interaction even for a capable
  // terminal.
  for (std::string_view dumb : {"dumb", "DUMB", "Dumb"}) EXPECT_FALSE(is_interactive_terminal(dumb, true)) << dumb;
  EXPECT_TRUE(is_interactive_terminal("dumb-ish", true));
  EXPECT_TRUE(is_interactive_terminal("unknown", true));
  EXPECT_FALSE(is_interactive_terminal("xterm", false));
}

// A terminal that answers each backend's query with a fixed outcome.
struct FakeTerminal {
  // Every answer starts as a timeout, so a test sets only the outcomes it cares about.
  std::expected<RasterSupport, IoError> kitty = std::unexpected(IoError(IoError::Kind::TimedOut));
  std::expected<RasterSupport, IoError> sixel = std::unexpected(IoError(IoError::Kind::TimedOut));
  std::expected<RasterSupport, IoError> automatic = std::unexpected(IoError(IoError::Kind::TimedOut));
  std::expected<CellPixels, IoError> cell = std::unexpected(IoError(IoError::Kind::TimedOut));
  // Advertised although the answer above failed (no cell size).
  bool kitty_advertised = false, sixel_advertised = false;
  // Counts cell size queries. It is mutable because `probes()` is const and its callback still has
  // to increment it.
  mutable int cell_probes = 0;

  GraphicsProbes probes() const {
    // Both callbacks capture `this`, so the fake must outlive the returned probes. Fields are read
    // when a callback runs, not when it is made. The timeout arguments are ignored, so no test
    // waits.
    return {[this](render::RasterBackend b, std::chrono::nanoseconds) -> ProtocolAnswer {
              // The second value says whether the protocol was advertised. A successful answer
              // implies it; a failed one needs the explicit flag.
              if (b == render::RasterBackend::Kitty) return {kitty, kitty.has_value() || kitty_advertised};
              if (b == render::RasterBackend::Sixel) return {sixel, sixel.has_value() || sixel_advertised};
              return {automatic, automatic.has_value()};
            },
            [this](std::chrono::nanoseconds) {
              ++cell_probes;
              return cell;
            }};
  }
};

// Unsupported is a definite no, while a timeout leaves the question open. The tables below rely on
// this difference to tell UnicodeOnly from Unprobed.
const IoError kUnsupported(IoError::Kind::Unsupported, "terminal did not advertise it");
const IoError kTimedOut(IoError::Kind::TimedOut);

TEST(ProbeTerminalProfile, OutcomeTable) {
  const auto kitty = RasterSupport::kitty({10, 20});
  const auto sixel = RasterSupport::sixel({9, 18});
  struct Case {
    const char* name;
    std::expected<RasterSupport, IoError> k, s;
    RasterStatus status;
    // The separate cell query is expected once when neither protocol was found and at least one
    // query got a definite answer. It is skipped when a protocol was found, and also when both
    // queries timed out.
    int cell_probes;
    bool kitty_timed_out = false, sixel_timed_out = false;
  };
  const std::vector<Case> cases = {
      {"both", kitty, sixel, RasterStatus::KittyAndSixel, 0},
      {"kitty only", kitty, std::unexpected(kTimedOut), RasterStatus::Kitty, 0, false, true},
      {"sixel only", std::unexpected(kUnsupported), sixel, RasterStatus::Sixel, 0},
      {"neither advertised", std::unexpected(kUnsupported), std::unexpected(kUnsupported), RasterStatus::UnicodeOnly, 1},
      {"other then timeout", std::unexpected(kUnsupported), std::unexpected(kTimedOut), RasterStatus::Unprobed, 1,
       false, true},
      {"both timed out", std::unexpected(kTimedOut), std::unexpected(kTimedOut), RasterStatus::Unprobed, 0, true,
       true},
      {"timeout then other", std::unexpected(kTimedOut), std::unexpected(kUnsupported), RasterStatus::Unprobed, 1,
       true, false},
  };
  for (const auto& c : cases) {
    // A fresh fake for each row keeps `cell_probes` from carrying over into the next count.
    FakeTerminal t;
    t.kitty = c.k;
    t.sixel = c.s;
    const auto p = probe_terminal_profile(TerminalProfile{}, true, t.probes());
    EXPECT_EQ(p.raster_status, c.status) << c.name;
    EXPECT_EQ(t.cell_probes, c.cell_probes) << c.name;
    EXPECT_EQ(p.kitty_timed_out, c.kitty_timed_out) << c.name;
    EXPECT_EQ(p.sixel_timed_out, c.sixel_timed_out) << c.name;
  }
}

// A terminal that advertises a protocol but tells no cell size: the profile
// keeps the protocol apart from the protocols it lacks, and draws nothing.
TEST(ProbeTerminalProfile, AdvertisedWithoutACellSize) {
  // Has the same kind as `kUnsupported`, so the error kind alone can't separate a missing cell
  // size from a missing protocol.
  const IoError no_cell(IoError::Kind::Unsupported, "automatic cell pixels are unavailable: none told");
  struct Case {
    const char* name;
    bool kitty_advertised, sixel_advertised;
    RasterStatus status;
  };
  const std::vector<Case> cases = {
      {"sixel", false, true, RasterStatus::UnicodeOnly},
      {"kitty", true, false, RasterStatus::UnicodeOnly},
      {"both", true, true, RasterStatus::UnicodeOnly},
  };
  for (const auto& c : cases) {
    FakeTerminal t;
    t.kitty = std::unexpected(c.kitty_advertised ? no_cell : kUnsupported);
    t.sixel = std::unexpected(c.sixel_advertised ? no_cell : kUnsupported);
    t.kitty_advertised = c.kitty_advertised;
    t.sixel_advertised = c.sixel_advertised;
    t.cell = std::unexpected(no_cell);
    const auto p = probe_terminal_profile(TerminalProfile{}, true, t.probes());
    EXPECT_EQ(p.raster_status, c.status) << c.name;
    EXPECT_EQ(p.kitty_without_cell, c.kitty_advertised) << c.name;
    EXPECT_EQ(p.sixel_without_cell, c.sixel_advertised) << c.name;
    EXPECT_EQ(p.cell_pixels, std::nullopt) << c.name;
    EXPECT_EQ(p.preferred_raster, std::nullopt) << c.name;
    // Neither backend supplied a cell size, so the separate query is still tried once. It fails
    // too, which leaves `cell_pixels` and `preferred_raster` empty.
    EXPECT_EQ(t.cell_probes, 1) << c.name;
  }
  // Found with a cell: advertised, and not "without a cell".
  FakeTerminal found;
  found.sixel = RasterSupport::sixel({8, 17});
  found.kitty = std::unexpected(kUnsupported);
  const auto p = probe_terminal_profile(TerminalProfile{}, true, found.probes());
  EXPECT_FALSE(p.sixel_without_cell);
  EXPECT_EQ(p.raster_status, RasterStatus::Sixel);
}

TEST(ProbeTerminalProfile, CellPixelsAndPreference) {
  FakeTerminal both;
  both.kitty = RasterSupport::kitty({10, 20});
  both.sixel = RasterSupport::sixel({9, 18});
  TerminalProfile from_os;
  // A size already known before probing. Kitty's 10 by 20 replaces it in the first case, whereas
  // Sixel's 9 by 18 leaves it in place in the second.
  from_os.cell_pixels = CellPixels{8, 16};
  auto p = probe_terminal_profile(from_os, true, both.probes());
  EXPECT_EQ(p.cell_pixels, (CellPixels{10, 20}));
  EXPECT_EQ(p.preferred_raster, both.kitty.value());

  FakeTerminal sixel_only;
  sixel_only.sixel = RasterSupport::sixel({9, 18});
  p = probe_terminal_profile(from_os, true, sixel_only.probes());
  EXPECT_EQ(p.cell_pixels, (CellPixels{8, 16}));
  EXPECT_EQ(p.preferred_raster, sixel_only.sixel.value());

  FakeTerminal measured;
  measured.kitty = std::unexpected(kUnsupported);
  measured.sixel = std::unexpected(kUnsupported);
  // With both protocols refused and no earlier size, the answer to the separate cell query fills
  // `cell_pixels`.
  measured.cell = CellPixels{7, 14};
  EXPECT_EQ(probe_terminal_profile(TerminalProfile{}, true, measured.probes()).cell_pixels, (CellPixels{7, 14}));

  FakeTerminal untouched;
  untouched.kitty = RasterSupport::kitty({10, 20});
  // The false flag turns probing off: the profile keeps its 8 by 16 cell and stays Unprobed
  // although Kitty would have answered.
  p = probe_terminal_profile(from_os, false, untouched.probes());
  EXPECT_EQ(p.raster_status, RasterStatus::Unprobed);
  EXPECT_EQ(p.cell_pixels, (CellPixels{8, 16}));
}

TEST(ProbeGraphicsSupport, OneAutomaticQuery) {
  FakeTerminal t;
  // A decoy of 1 by 1. If the function asked Kitty directly instead of making the automatic query,
  // this size would show up in place of 10 by 20.
  t.kitty = RasterSupport::kitty({1, 1});
  t.automatic = RasterSupport::kitty({10, 20});
  auto p = probe_graphics_support(TerminalProfile{}, true, t.probes(), std::chrono::milliseconds(120));
  EXPECT_EQ(p.raster_status, RasterStatus::Kitty);
  EXPECT_EQ(p.kitty_raster, t.automatic.value());
  EXPECT_EQ(p.cell_pixels, (CellPixels{10, 20}));

  t.automatic = RasterSupport::sixel({9, 18});
  p = probe_graphics_support(TerminalProfile{}, true, t.probes(), std::chrono::milliseconds(120));
  EXPECT_EQ(p.raster_status, RasterStatus::Sixel);
  EXPECT_EQ(p.preferred_raster, t.automatic.value());

  t.automatic = std::unexpected(kUnsupported);
  EXPECT_EQ(probe_graphics_support(TerminalProfile{}, true, t.probes(), {}).raster_status, RasterStatus::UnicodeOnly);
  t.automatic = std::unexpected(kTimedOut);
  p = probe_graphics_support(TerminalProfile{}, true, t.probes(), {});
  EXPECT_EQ(p.raster_status, RasterStatus::Unprobed);
  // One query covers both protocols here, so its single timeout marks both as timed out.
  EXPECT_TRUE(p.kitty_timed_out && p.sixel_timed_out);
}

}  // namespace
}  // namespace vantok::playground::doctor
