// The Sixel pet leaves no pixels behind: through the child's screen switches
// and clears, and when it leaves, on a terminal that keeps the pixels of
// merely erased cells and shows them again when it redraws.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/sixel_picture.hpp"
#include "wavelorn_pet/pet/fish.hpp"
#include "wavelorn_pet/pet/sixel_repaint.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kTraceCols = 80;
constexpr std::uint16_t kTraceRows = 24;
constexpr std::uint16_t kTraceCellW = 8;
constexpr std::uint16_t kTraceCellH = 16;

// Which cells of each screen hold Sixel pixels, as a terminal keeps them: a
// character written over a cell drops them, as does erasing the whole screen;
// erasing cells (ECH, EL) only hides them until the next full redraw, which
// a screen switch is. Everything else the pet and the child write is read
// for the cursor only.
class SixelCells {
 public:
  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
  }
  // The cells of the shell's screen that show pixels after a redraw.
  std::vector<std::pair<int, int>> stained() const {
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < kTraceRows; ++r) {
      for (int c = 0; c < kTraceCols; ++c) {
        if (screens_[0][index(r, c)]) cells.emplace_back(r + 1, c + 1);
      }
    }
    return cells;
  }

 private:
  static std::size_t index(int row, int col) { return static_cast<std::size_t>(row) * kTraceCols + col; }
  std::vector<bool>& screen() { return screens_[alternate_ ? 1 : 0]; }

  std::size_t step(std::string_view b, std::size_t i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b && i + 1 < b.size()) {
      if (b[i + 1] == '[') return csi(b, i + 2);
      if (b[i + 1] == 'P') return dcs(b, i + 2);
      if (b[i + 1] == '(' || b[i + 1] == ')') return i + 3;
      return i + 2;
    }
    if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      line_feed();
    } else if (c == '\b') {
      col_ = std::max(0, col_ - 1);
    } else if (c >= 0x20 && c != 0x7f && (c & 0xc0) != 0x80) {
      print();
    }
    return i + 1;
  }

  void line_feed() {
    if (row_ + 1 < kTraceRows) {
      ++row_;
      return;
    }
    auto& s = screen();
    s.erase(s.begin(), s.begin() + kTraceCols);
    s.insert(s.end(), kTraceCols, false);
  }

  void print() {
    if (col_ >= kTraceCols) {
      col_ = 0;
      line_feed();
    }
    screen()[index(row_, col_)] = false;
    ++col_;
  }

  std::size_t csi(std::string_view b, std::size_t i) {
    const bool dec = i < b.size() && b[i] == '?';
    if (dec) ++i;
    std::vector<int> params{0};
    for (; i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';'); ++i) {
      if (b[i] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (b[i] - '0');
      }
    }
    if (i >= b.size()) return i;
    const char final = b[i];
    if (dec && (final == 'h' || final == 'l') && params[0] == 1049) {
      alternate_ = final == 'h';
      if (alternate_) screens_[1].assign(screens_[1].size(), false);
    } else if (!dec && final == 'H') {
      row_ = std::clamp(params[0], 1, int{kTraceRows}) - 1;
      col_ = std::clamp(params.size() > 1 ? params[1] : 1, 1, int{kTraceCols}) - 1;
    } else if (!dec && final == 'J' && params[0] >= 2) {
      screen().assign(screen().size(), false);
    }
    return i + 1;
  }

  // A Sixel image at the cursor: every set pixel marks its cell.
  std::size_t dcs(std::string_view b, std::size_t i) {
    const std::size_t end = b.find("\x1b\\", i);
    const std::string_view body = b.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    const std::size_t q = body.find('q');
    if (q != std::string_view::npos) sixels(body.substr(q + 1));
    return end == std::string_view::npos ? b.size() : end + 2;
  }

  void sixels(std::string_view data) {
    int x = 0, band = 0;
    for (std::size_t i = 0; i < data.size();) {
      const char c = data[i];
      int repeat = 1;
      if (c == '"' || c == '#') {
        for (++i; i < data.size() && ((data[i] >= '0' && data[i] <= '9') || data[i] == ';'); ++i) {
        }
        continue;
      }
      if (c == '$' || c == '-') {
        x = 0;
        band += c == '-';
        ++i;
        continue;
      }
      if (c == '!') {
        repeat = 0;
        for (++i; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i) repeat = repeat * 10 + (data[i] - '0');
        if (i >= data.size()) break;
      }
      const int bits = data[i] - 63;
      ++i;
      if (bits < 0 || bits > 63) continue;
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          if ((bits & (1 << bit)) == 0) continue;
          const int r = row_ + (band * 6 + bit) / kTraceCellH;
          const int col = col_ + x / kTraceCellW;
          if (r < kTraceRows && col < kTraceCols) screen()[index(r, col)] = true;
        }
      }
    }
  }

  std::vector<bool> screens_[2] = {std::vector<bool>(std::size_t{kTraceRows} * kTraceCols),
                                   std::vector<bool>(std::size_t{kTraceRows} * kTraceCols)};
  bool alternate_ = false;
  int row_ = 0;
  int col_ = 0;
};

// The pet over a child, handled as the overlay session handles each batch of
// output: the pet is taken off first (unless the batch before ended inside an
// escape sequence), the mirror and the terminal take the output, and the pet
// is drawn again while the shell's screen shows.
class SixelPetRun {
 public:
  // Without a lent mirror the pet only erases, and cannot tell which of the
  // child's screens shows.
  explicit SixelPetRun(bool lend_mirror)
      : lend_mirror_(lend_mirror),
        state_(PetSessionState::create(Pet::create(pack(), {}, false), std::make_shared<const Pack>(), false, false,
                                       kStart)),
        session_(state_),
        mirror_(*overlay::ScreenMirror::new_restore(kTraceRows, kTraceCols, 1, 1)) {}

  void output(std::string_view bytes, bool clear_first = true) {
    const bool alternate_before = mirror_.alternate_active();
    const std::size_t last_switch = bytes.rfind("\x1b[?1049");
    const bool switched = last_switch != std::string_view::npos;
    const bool alternate_after = switched ? bytes[last_switch + 7] == 'h' : alternate_before;
    now_ += 100ms;
    std::string out;
    if (clear_first && (switched || !alternate_before)) session_.clear(frame(alternate_after), out);
    mirror_.feed(bytes);
    out += bytes;
    session_.on_output(bytes, frame(alternate_after));
    if (!switched && !alternate_after) tick(out);
    terminal_.feed(out);
  }
  // Where the pet goes next: its top-left to the 1-based cell.
  void move_to(std::uint16_t col, std::uint16_t row) {
    state_.pet.animation.dragged = true;
    state_.pet.animation.drag_col = col;
    state_.pet.animation.drag_row = row;
  }
  // The treat (also a Sixel image) lies at the 1-based cell.
  void treat_at(std::uint16_t col, std::uint16_t row) {
    state_.pet.animation.treat_state = PetAnimation::kTreatFollowing;
    state_.pet.animation.treat_col = col;
    state_.pet.animation.treat_row = row;
  }
  // A second of ticks with no output.
  void idle() {
    for (int i = 0; i < 10; ++i) {
      now_ += 100ms;
      std::string out;
      tick(out);
      terminal_.feed(out);
    }
  }
  void leave() {
    std::string out;
    session_.clear(frame(mirror_.alternate_active()), out);
    terminal_.feed(out);
  }

  const SixelCells& terminal() const { return terminal_; }
  const std::optional<DrawnSprite>& sprite() const { return state_.pet.drawn_sprite; }
  const std::optional<FishPlacement>& fish() const { return state_.pet.drawn_fish; }

 private:
  static inline const render::Instant kStart = render::Instant{} + 1000s;
  static const Pack& pack() {
    static const Pack p;
    return p;
  }
  overlay::OverlayFrame frame(bool alternate) {
    overlay::OverlayFrame f;
    f.now = now_;
    f.start = kStart;
    f.restore = lend_mirror_ ? &mirror_ : nullptr;
    f.cell_pixels = {kTraceCellW, kTraceCellH};
    f.cols = kTraceCols;
    f.rows = kTraceRows;
    f.alternate = alternate;
    f.cell_pixels_kind = overlay::CellPixelsSixel;
    return f;
  }
  void tick(std::string& out) { ASSERT_TRUE(session_.tick(frame(mirror_.alternate_active()), out)); }

  bool lend_mirror_;
  PetSessionState state_;
  PetSession session_;
  overlay::ScreenMirror mirror_;
  SixelCells terminal_;
  render::Instant now_ = kStart;
};

// Every stained cell lies under the pixels of the pet or its treat as last
// drawn.
void expect_only_the_pet(const SixelPetRun& run, const char* name) {
  ASSERT_TRUE(run.sprite()) << name;
  SixelCells alone;
  std::string image;
  const DrawnSprite& s = *run.sprite();
  render::command::move_to(image, static_cast<std::uint16_t>(s.col - 1), static_cast<std::uint16_t>(s.row - 1));
  const auto sixel = render::encode_sixel_rgba(static_cast<std::uint16_t>(s.size), *s.pixels, {s.x_offset, s.y_offset});
  ASSERT_TRUE(sixel) << name;
  image.append(sixel->begin(), sixel->end());
  if (run.fish()) {
    ASSERT_TRUE(draw_fish(*run.fish(), nullptr, image));
  }
  alone.feed(image);
  EXPECT_EQ(run.terminal().stained(), alone.stained()) << name;
}

struct TraceCase {
  const char* name;
  // The switch into the child's alternate screen comes in a batch whose
  // clear the overlay skips.
  bool switch_unannounced;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> moves_before;
  bool moves_after;
  bool treat;  // shown before the switch, elsewhere after
  bool mirror = true;
};

TEST(SixelPetTraces, NoPixelsOutliveTheChildsScreensOrThePet) {
  const TraceCase cases[] = {
      {"still pet", false, {}, false, false},
      {"pet moving before and after, a treat", false, {{10, 3}, {30, 8}}, true, true},
      {"switch without a clear first", true, {}, false, false},
      {"switch without a clear first, pet moving after", true, {}, true, false},
      {"switch without a clear first, pet moving before and after", true, {{10, 3}, {30, 8}}, true, false},
      {"switch without a clear first, pet and treat moving", true, {{10, 3}}, true, true},
      {"no mirror, switch without a clear first, pet and treat moving", true, {{10, 3}}, true, true, false},
  };
  for (const auto& c : cases) {
    SixelPetRun run(c.mirror);
    run.output("$ less /etc/services\r\n");
    run.idle();
    if (c.treat) run.treat_at(20, 20);
    for (const auto& [col, row] : c.moves_before) {
      run.move_to(col, row);
      run.idle();
    }
    ASSERT_FALSE(run.terminal().stained().empty()) << c.name << ": the pet was drawn";
    ASSERT_EQ(run.fish().has_value(), c.treat) << c.name;
    run.output("\x1b[?1049h\x1b[H\x1b[2Jtcpmux 1/tcp\r\necho 7/tcp", !c.switch_unannounced);
    // The pet's behaviour goes on while the child's screen shows.
    if (c.moves_after) run.move_to(50, 2);
    if (c.treat) run.treat_at(40, 22);
    run.output("\x1b[2;1Hdiscard 9/tcp");
    run.output("\x1b[?1049l");
    run.output("$ ");
    expect_only_the_pet(run, c.name);
    if (c.moves_after) {
      run.move_to(5, 12);
      run.idle();
    }
    expect_only_the_pet(run, c.name);
    run.output("\x1b[H\x1b[2J$ ");
    run.idle();
    expect_only_the_pet(run, c.name);
    run.leave();
    EXPECT_TRUE(run.terminal().stained().empty()) << c.name << ": the pet left";
  }
}

// The bytes of a clear before the switch back go to the child's alternate
// screen; the pet leaving right after must still reach the shell's screen.
TEST(SixelPetTraces, LeavingRightAfterTheSwitchBack) {
  for (const bool mirror : {true, false}) {
    SixelPetRun run(mirror);
    run.output("$ less\r\n");
    run.idle();
    run.output("\x1b[?1049hpage", false);
    run.output("\x1b[?1049l");
    run.leave();
    EXPECT_TRUE(run.terminal().stained().empty()) << (mirror ? "with" : "without") << " a mirror";
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
