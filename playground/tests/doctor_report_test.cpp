/*
 * Checks the plain text of the terminal report and the notes that may follow it. Each test fills a
 * profile by hand, starting from one shared baseline, so no terminal is probed and a row's wording
 * depends just on the fields set. The report is split into lines and compared by position, so
 * adding, dropping or moving a row shifts the indexes in several tests at once. The notes are
 * checked both as a list of their own and as a section appended to the report.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "doctor/report.hpp"

namespace vantok::playground::doctor {
namespace {

// getline drops each newline and yields nothing after the last one: "a\nb\n" gives two entries,
// while "a\n\nb\n" gives three. Blank lines in the middle therefore keep their place, and the
// indexes used below match the printed rows. Empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The baseline that the tests vary. Probe results such as raster status and cell pixels keep their
// defaults, which the report words as unconfirmed or unavailable. Truecolor is switched on because
// its absence alone would produce a note and lengthen the report.
TerminalProfile headless() {
  TerminalProfile p;
  p.term = "xterm-256color";
  p.terminal_name = "Unknown";
  p.shell = "shell";
  p.truecolor = true;
  return p;
}

TEST(DoctorReport, HeadlessProfile) {
  const std::string report = doctor_report(headless());
  ASSERT_TRUE(report.ends_with("Universal)\n"));
  EXPECT_FALSE(report.ends_with("\n\n"));
  const auto lines = lines_of(report);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "vantok doctor · Terminal Graphics & Capability Report");
  EXPECT_EQ(lines[2], "Terminal       : Unknown (xterm-256color) · 100×28 cells");
  EXPECT_EQ(lines[3], "Cell Pixels    : unavailable");
  EXPECT_EQ(lines[4], "Color Depth    : TrueColor (24-bit RGB)");
  EXPECT_EQ(lines[5], "Multiplexer    : none");
  EXPECT_EQ(lines[6], "Shell          : shell");
  EXPECT_EQ(lines[7], "Kitty Graphics : ? Unconfirmed (non-TTY or timed out)");
  EXPECT_EQ(lines[8], "Sixel Graphics : ? Unconfirmed (non-TTY or timed out)");
  EXPECT_EQ(lines[19], "  · vantok pet        (Live Shell Pet · Kitty/Sixel)");
  EXPECT_EQ(lines[20], "  · vantok draw       (2D/3D Math REPL · Kitty/Sixel)");
  EXPECT_EQ(lines[1], lines[12]);
  // size() counts bytes, not columns: 61 × 3 = 183, the length of a rule of 61 characters that
  // take three UTF-8 bytes each.
  EXPECT_EQ(lines[1].size(), 61u * 3);
}

TEST(DoctorReport, GraphicsRowsByStatus) {
  struct Case {
    RasterStatus status;
    const char* kitty;
    const char* sixel;
    const char* raster;
    // The glyph expected in front of the pet command: a tick when pictures can be drawn, a dot
    // when they cannot.
    const char* mark;
  };
  const std::vector<Case> cases = {
      {RasterStatus::UnicodeOnly, "✗ Not advertised", "✗ Not advertised",
       "✗ Needs Kitty or Sixel terminal (e.g. Ghostty, Kitty, WezTerm, Windows Terminal 1.22+)", "·"},
      {RasterStatus::Sixel, "✗ Not advertised", "✓ Supported", "✓ Ready (Sixel)", "✓"},
      {RasterStatus::Kitty, "✓ Supported", "✗ Not advertised", "✓ Ready (Kitty)", "✓"},
      {RasterStatus::KittyAndSixel, "✓ Supported", "✓ Supported",
       "✓ Ready (Kitty + Sixel · switchable via --backend / 'b')", "✓"},
  };
  for (const auto& c : cases) {
    TerminalProfile p = headless();
    p.raster_status = c.status;
    // The cell size is the same in each case, so differences between the graphics rows come from
    // the status alone.
    p.cell_pixels = CellPixels{10, 20};
    p.sync_update = SyncUpdate::NotAdvertised;
    p.ambiguous_width = AmbiguousWidth::OneCell;
    const auto lines = lines_of(doctor_report(p));
    EXPECT_EQ(lines[3], "Cell Pixels    : 10×20 px");
    EXPECT_EQ(lines[7], std::string("Kitty Graphics : ") + c.kitty);
    EXPECT_EQ(lines[8], std::string("Sixel Graphics : ") + c.sixel);
    EXPECT_EQ(lines[9], "Sync Update    : · Not advertised (no DECRPM reply)");
    EXPECT_EQ(lines[10], "Ambiguous Width: ✓ 1 cell (standard)");
    EXPECT_EQ(lines[11], std::string("Raster Status  : ") + c.raster);
    // Skips the two-space indent and compares as many bytes as the mark has. The length must come
    // from the mark, since "·" is two bytes in UTF-8 and "✓" is three; a fixed length would cut
    // one or overrun the other.
    EXPECT_EQ(lines[19].substr(2, std::string(c.mark).size()), c.mark);
  }
}

// A probe that gave up leaves its protocol unconfirmed, never "not
// advertised", and the terminal is not told it needs what it may have.
TEST(DoctorReport, GraphicsRowsAfterAProbeGaveUp) {
  const std::string unconfirmed = "? Unconfirmed (non-TTY or timed out)";
  const auto kitty = RasterSupport::kitty({10, 20});
  const auto sixel = RasterSupport::sixel({10, 20});
  struct Case {
    const char* name;
    RasterStatus status;
    bool kitty_timed_out, sixel_timed_out;
    std::optional<RasterSupport> kitty_raster, sixel_raster;
    std::string kitty, sixel, raster;
  };
  // The status is written out next to the timeouts and results, not derived from them, so each row
  // has to be a combination that fits together. One found protocol is enough for a ready raster
  // row, even while the other stays unconfirmed. In the last row only kitty timed out, yet with
  // the status at Unprobed the sixel row is expected to read unconfirmed too.
  const std::vector<Case> cases = {
      {"both gave up", RasterStatus::Unprobed, true, true, {}, {}, unconfirmed, unconfirmed, unconfirmed},
      {"kitty found, sixel gave up", RasterStatus::Kitty, false, true, kitty, {}, "✓ Supported", unconfirmed,
       "✓ Ready (Kitty)"},
      {"kitty gave up, sixel found", RasterStatus::Sixel, true, false, {}, sixel, unconfirmed, "✓ Supported",
       "✓ Ready (Sixel)"},
      {"kitty gave up, no sixel", RasterStatus::Unprobed, true, false, {}, {}, unconfirmed, unconfirmed,
       unconfirmed},
  };
  for (const auto& c : cases) {
    TerminalProfile p = headless();
    p.raster_status = c.status;
    p.kitty_timed_out = c.kitty_timed_out;
    p.sixel_timed_out = c.sixel_timed_out;
    p.kitty_raster = c.kitty_raster;
    p.sixel_raster = c.sixel_raster;
    const auto lines = lines_of(doctor_report(p));
    // The case name is streamed into the failure message because the loop would otherwise not tell
    // which row failed.
    EXPECT_EQ(lines[7], "Kitty Graphics : " + c.kitty) << c.name;
    EXPECT_EQ(lines[8], "Sixel Graphics : " + c.sixel) << c.name;
    EXPECT_EQ(lines[11], "Raster Status  : " + c.raster) << c.name;
  }
}

// A protocol the terminal advertised without a cell size is supported; the
// missing size is what the report names, and nothing is ready to draw.
TEST(DoctorReport, AdvertisedWithoutACellSize) {
  const std::string unknown = "✗ Cell size unknown (no window pixels, no CSI 16 t / 14 t reply)";
  const std::string needs = "✗ Needs Kitty or Sixel terminal (e.g. Ghostty, Kitty, WezTerm, Windows Terminal 1.22+)";
  struct Case {
    const char* name;
    bool kitty_without_cell, sixel_without_cell, kitty_timed_out;
    std::string kitty, sixel, raster;
  };
  // The missing cell size outranks the other raster messages as soon as either protocol was
  // advertised, even if the kitty probe gave up. Only the row with no flag set asks for another
  // terminal.
  const std::vector<Case> cases = {
      {"sixel", false, true, false, "✗ Not advertised", "✓ Supported", unknown},
      {"sixel, kitty gave up", false, true, true, "? Unconfirmed (non-TTY or timed out)", "✓ Supported", unknown},
      {"kitty", true, false, false, "✓ Supported", "✗ Not advertised", unknown},
      {"neither", false, false, false, "✗ Not advertised", "✗ Not advertised", needs},
  };
  for (const auto& c : cases) {
    TerminalProfile p = headless();
    // Shared by all the rows: the status alone cannot tell a terminal without graphics from one
    // that lacks a cell size, so the flags below have to make the difference.
    p.raster_status = RasterStatus::UnicodeOnly;
    p.kitty_without_cell = c.kitty_without_cell;
    p.sixel_without_cell = c.sixel_without_cell;
    p.kitty_timed_out = c.kitty_timed_out;
    const auto lines = lines_of(doctor_report(p));
    EXPECT_EQ(lines[3], "Cell Pixels    : unavailable") << c.name;
    EXPECT_EQ(lines[7], "Kitty Graphics : " + c.kitty) << c.name;
    EXPECT_EQ(lines[8], "Sixel Graphics : " + c.sixel) << c.name;
    EXPECT_EQ(lines[11], "Raster Status  : " + c.raster) << c.name;
    // Both commands keep the dot here, although a protocol reads as supported: support without a
    // cell size does not earn the tick.
    EXPECT_EQ(lines[19], "  · vantok pet        (Live Shell Pet · Kitty/Sixel)") << c.name;
    EXPECT_EQ(lines[20], "  · vantok draw       (2D/3D Math REPL · Kitty/Sixel)") << c.name;
  }
}

// Covers which profile fields trigger a note, the order of the notes when several apply, and the
// section they form in the report. With no notes the section is left out entirely, heading
// included.
TEST(TerminalNotes, OrderAndRules) {
  TerminalProfile p = headless();
  EXPECT_TRUE(terminal_notes(p).empty());

  p.truecolor = false;
  auto lines = lines_of(doctor_report(p));
  // The 22 lines of the baseline plus a rule, the heading and one note make 25.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[22], lines[1]);
  EXPECT_EQ(lines[23], "Terminal Notes:");
  EXPECT_EQ(lines[24],
            "  ! TrueColor was not detected via env; set COLORTERM=truecolor if your terminal supports 24-bit RGB.");

  TerminalProfile wez = headless();
  wez.terminal_name = "WezTerm";
  // One protocol leaves nothing to compare, so the WezTerm note waits until both are advertised.
  wez.raster_status = RasterStatus::Kitty;
  EXPECT_TRUE(terminal_notes(wez).empty());
  wez.raster_status = RasterStatus::KittyAndSixel;
  EXPECT_EQ(terminal_notes(wez),
            std::vector<std::string>{"WezTerm advertises both Kitty and Sixel; press 'b' or run --backend kitty|sixel to compare."});

  // Sets off everything at once to fix the order: character width first, then the two iTerm2
  // notes, the multiplexer, synchronized output and colour. Having both protocols accounts for two
  // of the six notes, one about Kitty and one about Sixel.
  TerminalProfile iterm = headless();
  iterm.terminal_name = "iTerm.app";
  iterm.raster_status = RasterStatus::KittyAndSixel;
  iterm.multiplexer = "tmux";
  iterm.truecolor = false;
  iterm.ambiguous_width = AmbiguousWidth::TwoCells;
  iterm.sync_update = SyncUpdate::SyncUnsupported;
  const auto notes = terminal_notes(iterm);
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_TRUE(notes[0].starts_with("Ambiguous-width chars (│, ─, ▀) measured 2 cells wide"));
  EXPECT_TRUE(notes[1].starts_with("iTerm2 translates Kitty onto its native inline image grid (Retina"));
  EXPECT_TRUE(notes[2].ends_with("like vantok pet --backend sixel; use Kitty (--backend kitty / auto) for transparent overlays."));
  EXPECT_EQ(notes[3], "Running inside tmux: graphics passthrough, cell pixel queries, and Mode 2026 depend on multiplexer configuration.");
  EXPECT_EQ(notes[4], "Synchronized Output (DEC Mode 2026) is not supported; fast animations may tear.");
  EXPECT_TRUE(notes[5].starts_with("TrueColor was not detected"));

  // Starting again from the baseline clears tmux, the wide characters and the other triggers, so
  // the single note counted below can only come from the terminal name and its Sixel status.
  iterm = headless();
  iterm.terminal_name = "iTerm.app";
  iterm.raster_status = RasterStatus::Sixel;
  ASSERT_EQ(terminal_notes(iterm).size(), 1u);
  // Without Kitty there is no alternative to recommend, so this ending differs from the Sixel note
  // above, which points to the Kitty backend.
  EXPECT_TRUE(terminal_notes(iterm)[0].ends_with("; transparent Sixel overlays cannot blend with the terminal background on iTerm2."));
  iterm.raster_status = RasterStatus::UnicodeOnly;
  EXPECT_TRUE(terminal_notes(iterm).empty());
}

}  // namespace
}  // namespace vantok::playground::doctor
