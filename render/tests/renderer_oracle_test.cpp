// Random frame sequences rendered through the renderer and fed into an
// independent VT screen model: after every frame the screen must show
// exactly the cells of the frame just presented. Golden bytes pin single
// cases; this catches what they miss (cursor bookkeeping across runs of
// cells, wide glyphs, SGR state carried between cells, erasures, resizes).

#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "terminal_bytes.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/test_support/vt_screen.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {

using test_support::VtScreen;
namespace {

// The palette index a named colour goes out as.
int named_index(Color::Kind k) {
  static const std::map<Color::Kind, int> index = {
      {Color::Kind::Black, 0},     {Color::Kind::DarkRed, 1},     {Color::Kind::DarkGreen, 2},
      {Color::Kind::DarkYellow, 3}, {Color::Kind::DarkBlue, 4},   {Color::Kind::DarkMagenta, 5},
      {Color::Kind::DarkCyan, 6},   {Color::Kind::Grey, 7},       {Color::Kind::DarkGrey, 8},
      {Color::Kind::Red, 9},        {Color::Kind::Green, 10},     {Color::Kind::Yellow, 11},
      {Color::Kind::Blue, 12},      {Color::Kind::Magenta, 13},   {Color::Kind::Cyan, 14},
      {Color::Kind::White, 15}};
  return index.at(k);
}

// Whether the screen colour is what the style asks for on that side.
bool same_color(const VTermColor& shown, std::optional<Color> wanted, bool foreground) {
  if (wanted && wanted->kind() == Color::Kind::Reset) wanted.reset();
  const bool is_default = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&shown) : VTERM_COLOR_IS_DEFAULT_BG(&shown);
  if (!wanted) return is_default;
  if (is_default) return false;
  if (wanted->is_rgb()) {
    const Rgb v = wanted->rgb_value();
    return VTERM_COLOR_IS_RGB(&shown) && shown.rgb.red == v.r && shown.rgb.green == v.g && shown.rgb.blue == v.b;
  }
  const int index = wanted->is_ansi() ? wanted->ansi_value() : named_index(wanted->kind());
  return VTERM_COLOR_IS_INDEXED(&shown) && shown.indexed.idx == index;
}

// Compares every leading cell of the presented frame with the screen, the
// frame's row 0 standing on screen row `top`.
void expect_screen_shows(const VtScreen& screen, const Buffer& buffer, int top, std::uint16_t rows,
                         const std::string& where) {
  const std::span<const Cell> frame = buffer.previous_cells();
  ASSERT_EQ(frame.size(), std::size_t{buffer.width()} * buffer.height());
  for (std::uint16_t y = 0; y < rows; ++y) {
    for (std::uint16_t x = 0; x < buffer.width(); ++x) {
      const Cell& cell = frame[buffer.index_of(x, y)];
      if (cell.is_continuation()) continue;
      const VTermScreenCell shown = screen.cell(top + y, x);
      const std::string at = fmt::format("{} at ({}, {}): {}", where, x, y, debug_string(cell));
      ASSERT_EQ(VtScreen::text_of(shown), cell.content.symbol.text()) << at;
      ASSERT_EQ(shown.width, cell.columns) << at;
      const Style& style = cell.content.style;
      if (colors_enabled()) {
        ASSERT_TRUE(same_color(shown.fg, style.foreground(), true)) << at << " foreground";
        ASSERT_TRUE(same_color(shown.bg, style.background(), false)) << at << " background";
      }
      const Attributes a = style.attr.value_or(Attributes{});
      ASSERT_EQ(shown.attrs.bold != 0, a.has(Attribute::Bold)) << at;
      ASSERT_EQ(shown.attrs.italic != 0, a.has(Attribute::Italic)) << at;
      ASSERT_EQ(shown.attrs.underline != 0, a.has(Attribute::Underlined)) << at;
      ASSERT_EQ(shown.attrs.reverse != 0, a.has(Attribute::Reverse)) << at;
      ASSERT_EQ(shown.attrs.strike != 0, a.has(Attribute::CrossedOut)) << at;
    }
  }
}

// What the frames draw: a sparse grid of styled glyphs, changed a little or
// a lot between frames.
class Scene {
 public:
  explicit Scene(std::uint32_t seed) : rng_(seed) {}

  RenderResult<Size> draw(Chunk& chunk) {
    for (const auto& [at, glyph] : cells_) {
      const auto [y, x] = at;
      if (y >= chunk.area().height || x >= chunk.area().width) continue;
      (void)chunk.set(x, y, glyph);  // a wide glyph at the edge is refused; that is fine
    }
    return chunk.area().size();
  }

  void mutate(std::uint16_t width, std::uint16_t height) {
    const int changes = pick({0, 1, 3, 12, 60, 400});
    for (int k = 0; k < changes; ++k) {
      const Position p{static_cast<std::uint16_t>(below(width)), static_cast<std::uint16_t>(below(height))};
      if (below(5) == 0) {
        cells_.erase(std::make_pair(p.y, p.x));  // erasure: the cell goes back to blank
      } else {
        cells_[std::make_pair(p.y, p.x)] = glyph();
      }
    }
  }

  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_); }
  template <class T>
  T pick(std::initializer_list<T> options) {
    return *(options.begin() + below(static_cast<std::uint32_t>(options.size())));
  }

 private:
  std::optional<Color> color() {
    switch (below(6)) {
      case 0: return std::nullopt;
      case 1: return Color::Reset;
      case 2: return pick({Color::Red, Color::DarkBlue, Color::White, Color::Black, Color::Grey, Color::Cyan});
      case 3: return Color::ansi(static_cast<std::uint8_t>(below(256)));
      default:
        return Color::rgb(static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(4)), 200);
    }
  }

  Stylized glyph() {
    static const char* const texts[] = {"a", "Z", "0", "~", " ", "\u00e9", "e\u0301", "\u4E00", "\uD55C",
                                        "\U0001F600", "\U0001F389", "\u2588", "\u2802", "\u03B1"};
    Style style;
    if (auto c = color()) style.fg(*c);
    if (auto c = color()) style.bg(*c);
    if (below(2) == 0) {
      Attributes a;
      for (Attribute candidate : {Attribute::Bold, Attribute::Italic, Attribute::Underlined, Attribute::Reverse,
                                  Attribute::CrossedOut, Attribute::Dim}) {
        if (below(3) == 0) a = a.with(candidate);
      }
      style.attr = a;
    }
    return Stylized::from_text(texts[below(std::size(texts))], style);
  }

  std::mt19937 rng_;
  std::map<std::pair<std::uint16_t, std::uint16_t>, Stylized> cells_;  // (row, column): drawn row by row
};

enum class Form { Differential, Full };

// One fullscreen sequence: frames, now and then a resize of terminal and
// buffer together.
void run_fullscreen(std::uint32_t seed, Form form) {
  std::string bytes;
  std::uint16_t width = 23, height = 7;
  auto renderer = RenderBuilder().size(width, height).build_render(Scene(seed), TerminalWriter(bytes));
  VtScreen screen(height, width);
  for (int frame = 0; frame < 60; ++frame) {
    Scene& scene = renderer.content();
    if (scene.below(15) == 0) {
      width = static_cast<std::uint16_t>(8 + scene.below(30));
      height = static_cast<std::uint16_t>(2 + scene.below(10));
      renderer.buffer().resize(width, height);
      screen.resize(height, width);
    }
    scene.mutate(width, height);
    if (form == Form::Full) renderer.buffer().drop_previous_frame();
    bytes.clear();
    ASSERT_TRUE(renderer.render());
    screen.feed(bytes);
    expect_screen_shows(screen, renderer.buffer(), 0, height,
                        fmt::format("seed {} frame {} bytes {}", seed, frame, testing::readable(bytes)));
  }
}

// The model itself: a program's write may end anywhere, also inside a
// character, and a terminal shows the character whole.
TEST(RendererOracle, TheModelReadsACharacterSplitAcrossWrites) {
  const std::string text = "100\u00d724 \u2026 \U00010348.";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    VtScreen screen(2, 20);
    screen.feed(std::string_view(text).substr(0, cut));
    screen.feed(std::string_view(text).substr(cut));
    EXPECT_EQ(screen.row_text(0), "100\u00d724 \u2026 \U00010348.") << "cut after byte " << cut;
  }
}

TEST(RendererOracle, DifferentialFramesMatchTheScreen) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) run_fullscreen(seed, Form::Differential);
}

TEST(RendererOracle, FullFramesMatchTheScreen) {
  for (std::uint32_t seed = 101; seed <= 106; ++seed) run_fullscreen(seed, Form::Full);
}

// Inline: the viewport starts at the top of a taller screen and changes its
// height between frames; its lines must show the frame, and the lines it
// gave up must be blank.
TEST(RendererOracle, InlineFramesMatchTheScreen) {
  for (std::uint32_t seed = 201; seed <= 210; ++seed) {
    std::string bytes;
    const std::uint16_t width = 19, height = 6;
    auto renderer =
        RenderBuilder().size(width, height).inline_mode(true).build_render(Scene(seed), TerminalWriter(bytes));
    VtScreen screen(height + 4, width);
    for (int frame = 0; frame < 40; ++frame) {
      Scene& scene = renderer.content();
      if (scene.below(6) == 0) renderer.set_lines(static_cast<std::uint16_t>(scene.below(height + 1)));
      const std::uint16_t before = renderer.prev_lines();
      scene.mutate(width, height);
      bytes.clear();
      ASSERT_TRUE(renderer.render());
      screen.feed(bytes);
      const std::string where = fmt::format("seed {} frame {} bytes {}", seed, frame, testing::readable(bytes));
      expect_screen_shows(screen, renderer.buffer(), 0, renderer.lines(), where);
      for (int row = renderer.lines(); row < before; ++row) {
        for (int x = 0; x < width; ++x) ASSERT_EQ(VtScreen::text_of(screen.cell(row, x)), " ") << where << " row " << row;
      }
    }
  }
}


// Text on the chosen rows, the others blank.
struct MarkedRows {
  std::vector<std::uint16_t> rows;
  RenderResult<Size> draw(Chunk& chunk) {
    for (std::uint16_t y : rows) {
      if (y < chunk.area().height) (void)chunk.set_string(0, y, fmt::format("row {}", y), {});
    }
    return chunk.area().size();
  }
};

// Inline, a frame that grows on the screen's last line needs the terminal
// to scroll: its new lines come in whether they hold text or are blank, and
// the whole frame ends on the last line, above nothing it drew before.
TEST(RendererOracle, AGrowingInlineFrameScrollsItsNewLinesIn) {
  struct Case {
    const char* name;
    std::uint16_t first, second;  // lines of the two frames
    std::vector<std::uint16_t> rows;
  };
  const Case cases[] = {
      {"text on every line", 2, 6, {0, 1, 2, 3, 4, 5}},
      {"blank lines between", 2, 6, {0, 5}},
      {"blank lines at the end", 2, 6, {0}},
      {"from one line to the whole screen", 1, 8, {0, 7}},
  };
  constexpr std::uint16_t kWidth = 20, kHeight = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    auto renderer = RenderBuilder()
                        .size(kWidth, kHeight)
                        .inline_mode(true)
                        .build_render(MarkedRows{c.rows}, TerminalWriter(bytes));
    renderer.set_terminal_height(kHeight);
    VtScreen screen(kHeight, kWidth);
    for (int i = 0; i < kHeight; ++i) screen.feed("#\r\n");
    for (std::uint16_t lines : {c.first, c.second}) {
      renderer.set_lines(lines);
      bytes.clear();
      ASSERT_TRUE(renderer.render());
      screen.feed(bytes);
      const std::string where = fmt::format("{} lines: {}", lines, testing::readable(bytes));
      ASSERT_EQ(screen.cursor().first, kHeight - 1) << where;
      expect_screen_shows(screen, renderer.buffer(), kHeight - lines, lines, where);
    }
  }
}

// Every cell of the frame an 'F'.
struct Filled {
  RenderResult<Size> draw(Chunk& chunk) {
    for (std::uint16_t y = 0; y < chunk.area().height; ++y) {
      for (std::uint16_t x = 0; x < chunk.area().width; ++x) (void)chunk.set(x, y, Stylized::from_text("F", {}));
    }
    return chunk.area().size();
  }
};

// Inline, after a resize the next frame first erases what may be left of
// the last one: the lines a narrower terminal wraps it into, those the
// scrollback gives back when the terminal grows, and every line under it.
// A 3-line frame stands on rows 4 to 6; then, the screen filled with '#',
// the lines left blank around the next frame are those erased.
TEST(RendererOracle, InlineResizeErasesWhatIsLeftOfTheLastFrame) {
  struct Case {
    const char* name;
    Size before, after;        // the terminal
    std::uint16_t below;       // lines kept free under the frame
    std::uint32_t scrollback;  // lines of older frames in the terminal's scrollback
    int erased_above;
  };
  const Case cases[] = {
      {"same size", {20, 12}, {20, 12}, 0, 0, 0},
      {"half as wide", {20, 12}, {10, 12}, 0, 0, 3},
      {"a third as wide, up to the top", {21, 12}, {7, 12}, 0, 0, 4},
      {"half as wide, two lines kept below", {20, 12}, {10, 12}, 2, 0, 3},
      {"taller, nothing in the scrollback", {20, 12}, {20, 15}, 0, 0, 0},
      {"taller, lines back from the scrollback", {20, 12}, {20, 15}, 0, 5, 7},
      {"narrower and shorter: the frame pushed to the top", {20, 12}, {10, 5}, 0, 0, 0},
  };
  constexpr std::uint16_t kLines = 3;
  constexpr int kTop = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    auto renderer =
        RenderBuilder().size(c.before.width, kLines).inline_mode(true).build_render(Filled{}, TerminalWriter(bytes));
    renderer.set_terminal_height(c.before.height);
    renderer.set_origin(0, kTop);
    VtScreen screen(c.before.height, c.before.width);
    screen.keep_scrollback();
    for (int i = 0; i < 20; ++i) screen.feed("#\r\n");
    screen.feed(fmt::format("\x1b[{};1H", kTop + 1));
    ASSERT_TRUE(renderer.render());
    screen.feed(bytes);
    renderer.set_lines_below(c.below);
    renderer.viewport().stale_in_scrollback = c.scrollback;

    renderer.note_inline_resize(c.before.width, c.before.height, c.after.width, c.after.height);
    renderer.set_terminal_height(c.after.height);
    renderer.buffer().resize(c.after.width, kLines);
    renderer.buffer().drop_previous_frame();
    screen.resize(c.after.height, c.after.width);
    std::string junk = "\x1b" "7";  // save the cursor
    for (int row = 0; row < c.after.height; ++row) {
      junk += fmt::format("\x1b[{};1H{}", row + 1, std::string(c.after.width, '#'));
    }
    screen.feed(junk + "\x1b" "8");
    bytes.clear();
    ASSERT_TRUE(renderer.render());
    screen.feed(bytes);

    const std::string where = testing::readable(bytes);
    const int last = screen.cursor().first;
    for (int row = last - kLines + 1; row <= last; ++row) {
      ASSERT_EQ(screen.row_text(row), std::string(c.after.width, 'F')) << where << " row " << row;
    }
    int above = 0, below = 0;
    while (last - kLines - above >= 0 && screen.row_text(last - kLines - above).empty()) ++above;
    while (last + 1 + below < c.after.height && screen.row_text(last + 1 + below).empty()) ++below;
    EXPECT_EQ(above, c.erased_above) << where;
    EXPECT_EQ(below, c.after.height - 1 - last) << where << ": every line under the frame";
  }
}

// Between frames the cursor waits on the frame's first line. A terminal
// that gets shorter as tmux does (the lines under the cursor go first, then
// the top ones into the scrollback) keeps every frame line out of its
// scrollback; the next frame erases from the cursor down and is drawn from
// there. The shell's lines above stay, on screen or in the scrollback.
TEST(RendererOracle, ParkedInlineFrameLeavesNothingInTheScrollbackWhenTheTerminalShrinks) {
  struct Case {
    const char* name;
    std::uint16_t lines;  // of the frame, before and at most after
    std::uint16_t before, after;
  };
  const Case cases[] = {
      {"a frame down to the last line, half as tall", 8, 12, 6},
      {"a short frame, a little shorter", 3, 12, 8},
      {"a frame of one line", 1, 12, 5},
      {"down to one line", 8, 12, 1},
  };
  constexpr std::uint16_t kWidth = 20;
  constexpr int kShell = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    auto renderer =
        RenderBuilder().size(kWidth, c.lines).inline_mode(true).build_render(Filled{}, TerminalWriter(bytes));
    renderer.set_park_between_frames(true);
    renderer.set_terminal_height(c.before);
    renderer.set_origin(0, kShell);
    VtScreen screen(c.before, kWidth);
    screen.keep_scrollback();
    for (int i = 1; i <= kShell; ++i) screen.feed(fmt::format("#{}\r\n", i));
    ASSERT_TRUE(renderer.render());
    screen.feed(bytes);
    ASSERT_EQ(screen.cursor(), (std::pair<int, int>{kShell, 0})) << testing::readable(bytes);

    // tmux: the lines under the cursor go, then the model drops blank ones.
    if (screen.cursor().first + 1 < c.before) screen.feed("\x1b" "7\x1b[1E\x1b[J\x1b" "8");
    screen.resize(c.after, kWidth);
    ASSERT_TRUE(screen.scrollback_text().empty() || screen.scrollback_text().front() == "#1");
    renderer.note_inline_resize(kWidth, c.before, kWidth, c.after);
    renderer.set_terminal_height(c.after);
    renderer.set_prev_lines(std::min(renderer.prev_lines(), c.after));
    const std::uint16_t lines = std::min(c.lines, c.after);
    renderer.buffer().resize(kWidth, lines);
    renderer.buffer().drop_previous_frame();
    renderer.set_lines(lines);
    bytes.clear();
    ASSERT_TRUE(renderer.render());
    screen.feed(bytes);

    const std::string where = testing::readable(bytes);
    std::vector<std::string> lines_seen = screen.scrollback_text();
    for (int row = 0; row < c.after; ++row) lines_seen.push_back(screen.row_text(row));
    for (const std::string& line : screen.scrollback_text()) {
      EXPECT_EQ(line.find('F'), std::string::npos) << where << ": '" << line << "' in the scrollback";
    }
    // The shell's lines in order, then the frame whole, then nothing.
    std::vector<std::string> expected;
    for (int i = 1; i <= kShell; ++i) expected.push_back(fmt::format("#{}", i));
    for (int i = 0; i < lines; ++i) expected.push_back(std::string(kWidth, 'F'));
    while (!lines_seen.empty() && lines_seen.back().empty()) lines_seen.pop_back();
    EXPECT_EQ(lines_seen, expected) << where;
  }
}

// A run left after the window changed and before a frame for the new size
// (the quit key read with the resize) goes on below the frame, however the
// terminal laid it out: the cursor goes down from the frame's first line,
// where it waits, past every line the frame may take now.
TEST(RendererOracle, LeavingRightAfterAResizeGoesOnBelowTheFrame) {
  struct Case {
    const char* name;
    Size after;                // the terminal, from 20x12
    std::uint32_t scrollback;  // lines of older frames in the terminal's scrollback
  };
  const Case cases[] = {
      {"same size", {20, 12}, 0},
      {"half as wide", {10, 12}, 0},
      {"taller, lines back from the scrollback", {20, 15}, 5},
  };
  constexpr std::uint16_t kLines = 3;
  constexpr int kShell = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    auto renderer = RenderBuilder().size(20, kLines).inline_mode(true).build_render(Filled{}, TerminalWriter(bytes));
    renderer.set_park_between_frames(true);
    renderer.set_terminal_height(12);
    renderer.set_origin(0, kShell);
    VtScreen screen(12, 20);
    for (int i = 1; i <= kShell; ++i) screen.feed(fmt::format("#{}\r\n", i));
    ASSERT_TRUE(renderer.render());
    renderer.viewport().stale_in_scrollback = c.scrollback;
    renderer.note_inline_resize(20, 12, c.after.width, c.after.height);
    renderer.leave_inline_frame();
    renderer.writer().flush();
    screen.feed(bytes);
    screen.feed("\r\nleft");
    const std::string where = testing::readable(bytes);
    int last_frame_row = -1;
    for (int row = 0; row < 12; ++row) {
      if (screen.row_text(row).find('F') != std::string::npos) last_frame_row = row;
    }
    EXPECT_EQ(last_frame_row, kShell + kLines - 1) << where;
    EXPECT_GT(screen.cursor().first, last_frame_row) << where;
    EXPECT_EQ(screen.row_text(screen.cursor().first), "left") << where;
  }
}

// The bytes but Kitty's graphics commands, which the VT model would print.
std::string without_kitty_commands(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t apc = bytes.find("\x1b_", at);
    text += bytes.substr(at, apc - at);
    if (apc == std::string_view::npos) break;
    const std::size_t end = bytes.find("\x1b\\", apc);
    at = end == std::string_view::npos ? bytes.size() : end + 2;
  }
  return text;
}

// A terminal that rewraps its lines on a resize, as kitty does: a narrower
// window splits each long line, a wider one joins again what it split
// unless the program wrote the pieces since. The cursor's line stays on
// screen, what does not fit above goes to the scrollback and, growing, the
// window adds blank lines below instead of taking lines back.
class RewrappingTerminal {
 public:
  RewrappingTerminal(int rows, int columns) : rows_(rows), columns_(columns) { rebuild({}, {}, 0, 0); }

  VtScreen& screen() { return *screen_; }
  void feed(std::string_view bytes) { screen_->feed(without_kitty_commands(bytes)); }

  void resize(int rows, int columns) {
    const auto [cursor_row, cursor_column] = screen_->cursor();
    // The logical lines: each row with the rows that continue it.
    std::vector<std::vector<VTermScreenCell>> lines;
    std::size_t cursor_line = 0, cursor_offset = 0;
    for (int row = 0; row < rows_; ++row) {
      if (row == 0 || !continued_[static_cast<std::size_t>(row)]) lines.emplace_back();
      if (row == cursor_row) cursor_line = lines.size() - 1, cursor_offset = lines.back().size() + cursor_column;
      for (int x = 0; x < columns_; ++x) lines.back().push_back(screen_->cell(row, x));
    }
    std::vector<std::vector<VTermScreenCell>> split;
    std::vector<bool> continued;
    int new_cursor_row = 0, new_cursor_column = 0;
    const auto width = static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::vector<VTermScreenCell>& line = lines[i];
      while (!line.empty() && line.back().chars[0] == 0) line.pop_back();
      const std::size_t pieces = std::max<std::size_t>(1, (line.size() + width - 1) / width);
      if (i == cursor_line) {
        const std::size_t piece = std::min(cursor_offset / width, pieces - 1);
        new_cursor_row = static_cast<int>(split.size() + piece);
        new_cursor_column = static_cast<int>(std::min(cursor_offset - piece * width, width - 1));
      }
      for (std::size_t k = 0; k < pieces; ++k) {
        const auto from = line.begin() + static_cast<std::ptrdiff_t>(std::min(k * width, line.size()));
        const auto to = line.begin() + static_cast<std::ptrdiff_t>(std::min((k + 1) * width, line.size()));
        split.emplace_back(from, to);
        continued.push_back(k != 0);
      }
    }
    std::size_t used = static_cast<std::size_t>(new_cursor_row) + 1;
    for (std::size_t row = used; row < split.size(); ++row) {
      if (!split[row].empty()) used = row + 1;
    }
    split.resize(used), continued.resize(used);
    const std::size_t pushed = used > static_cast<std::size_t>(rows) ? used - static_cast<std::size_t>(rows) : 0;
    split.erase(split.begin(), split.begin() + static_cast<std::ptrdiff_t>(pushed));
    continued.erase(continued.begin(), continued.begin() + static_cast<std::ptrdiff_t>(pushed));
    rows_ = rows, columns_ = columns;
    rebuild(split, continued, new_cursor_row - static_cast<int>(pushed), new_cursor_column);
  }

 private:
  void rebuild(const std::vector<std::vector<VTermScreenCell>>& content, std::vector<bool> continued, int cursor_row,
               int cursor_column) {
    screen_ = std::make_unique<VtScreen>(rows_, columns_);
    std::string bytes;
    for (std::size_t row = 0; row < content.size(); ++row) {
      bytes += fmt::format("\x1b[{};1H", row + 1);
      for (const VTermScreenCell& cell : content[row]) bytes += VtScreen::text_of(cell);
    }
    screen_->feed(bytes + fmt::format("\x1b[{};{}H", cursor_row + 1, cursor_column + 1));
    continued.resize(static_cast<std::size_t>(rows_));
    continued_ = std::move(continued);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.damage = &written;
      c.moverect = &moved;
      return c;
    }();
    screen_->set_callbacks(&callbacks, this);
  }
  // A row the program wrote is no longer a piece of the line above.
  static int written(VTermRect rect, void* self) {
    auto& continued = static_cast<RewrappingTerminal*>(self)->continued_;
    for (int row = rect.start_row; row < rect.end_row; ++row) continued[static_cast<std::size_t>(row)] = false;
    return 1;
  }
  static int moved(VTermRect dest, VTermRect src, void* self) {
    auto& continued = static_cast<RewrappingTerminal*>(self)->continued_;
    const std::vector<bool> before = continued;
    for (int k = 0; k < src.end_row - src.start_row; ++k) {
      continued[static_cast<std::size_t>(dest.start_row + k)] = before[static_cast<std::size_t>(src.start_row + k)];
    }
    return 1;
  }

  int rows_, columns_;
  std::unique_ptr<VtScreen> screen_;
  std::vector<bool> continued_;  // per row: the rest of the line above
};

// The doctor lab's shape: a label on each full-width row and a Kitty image.
struct LabShape {
  RenderResult<Size> draw(Chunk& chunk) {
    const Size size = chunk.area().size();
    for (std::uint16_t y = 0; y < size.height; ++y) {
      (void)chunk.set_string(0, y, fmt::format("L{:02}{}", y, std::string(size.width - 3u, '-')), {});
    }
    for (std::uint16_t y = 1; y < 4 && y < size.height; ++y) {
      for (std::uint16_t x = 0; x < 6; ++x) (void)chunk.set_raster(size.width - 8 + x, y, image);
    }
    return size;
  }
  RasterFragment image = testing::solid_cell(testing::kRed, 8, 16);
};

// Inline, with Kitty images, like the doctor lab at 100x30 shrunk to 60x15
// (the lab takes the whole window) and grown back (24 rows): after each
// step the whole frame stands on screen, ending at the cursor's line, in a
// terminal that rewraps its lines and adds blank ones below (kitty) and in
// one that takes lines back from its scrollback (xterm); the frames after
// it stay there. The first frame starts on row 6, under lines of the shell.
TEST(RendererOracle, InlineKittyFrameStaysWholeThroughAShrinkAndAGrow) {
  struct Step {
    std::uint16_t width, height;
  };
  const Step steps[] = {{100, 30}, {60, 15}, {100, 30}};
  for (const bool rewraps : {true, false}) {
    SCOPED_TRACE(rewraps ? "rewraps, adds blank lines (kitty)" : "takes lines back from its scrollback (xterm)");
    RewrappingTerminal kitty(30, 100);
    VtScreen xterm(30, 100);
    xterm.keep_scrollback();
    auto feed = [&](std::string_view bytes) {
      rewraps ? kitty.feed(bytes) : xterm.feed(without_kitty_commands(bytes));
    };
    auto screen = [&]() -> VtScreen& { return rewraps ? kitty.screen() : xterm; };
    for (int i = 0; i < 6; ++i) feed(fmt::format("shell {}\r\n", i));

    const RenderBuilder builder = RenderBuilder()
                                      .inline_mode(true)
                                      .size(100, 28)
                                      .inline_height(28)
                                      .raster_request(RasterRequest::inline_session(RasterSupport::kitty({8, 16})));
    std::string bytes;
    auto renderer = builder.build_render(LabShape{}, TerminalWriter(bytes));
    ASSERT_TRUE(renderer.presenter().resolve(true, false));
    EventLoopCore loop(builder);
    renderer.set_origin(0, 6);  // where the cursor stands when the lab starts
    // The whole frame ends on the cursor's line.
    auto expect_whole_frame = [&](const std::string& where) {
      const std::uint16_t lines = renderer.lines();
      const int top = screen().cursor().first - lines + 1;
      ASSERT_GE(top, 0) << where << ": the frame's top lines above the screen; " << testing::readable(bytes);
      for (int y = 0; y < lines; ++y) {
        EXPECT_EQ(screen().row_text(top + y).substr(0, 3), fmt::format("L{:02}", y))
            << where << " row " << top + y << "; " << testing::readable(bytes);
      }
    };
    bool initial = true;
    for (const Step& step : steps) {
      const std::string where = fmt::format("at {}x{}", step.width, step.height);
      if (!initial) rewraps ? kitty.resize(step.height, step.width) : xterm.resize(step.height, step.width);
      loop.handle_resize(renderer, step.width, step.height, initial);
      // The lab's own height: the whole window up to 24 rows, else 24.
      loop.set_viewport_lines(renderer, std::min<std::uint16_t>(step.height, 24));
      initial = false;
      bytes.clear();
      ASSERT_TRUE(renderer.render()) << where;
      feed(bytes);
      ASSERT_EQ(renderer.lines(), std::min<std::uint16_t>(step.height, 24)) << where;
      expect_whole_frame(where);
      if (::testing::Test::HasFatalFailure()) return;
    }
    // The frames after it stay there.
    bytes.clear();
    ASSERT_TRUE(renderer.render());
    feed(bytes);
    expect_whole_frame("the next frame");
  }
}

}  // namespace
}  // namespace vantok::render
