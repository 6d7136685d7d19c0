// The pet under the user's mouse: SGR reports typed on a terminal go through
// the overlay session and its mouse router to the pet, aimed at cells where
// the drawn whale shows pixels, and what the pet does is read back from what
// the session draws, on a Kitty and on a Sixel terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vantok/overlay/overlay_session.hpp"
#include "vantok/test_support/kitty_keeping.hpp"
#include "vantok/test_support/thread_terminal.hpp"
#include "vantok/test_support/vt_screen.hpp"
#include "kitty_payload.hpp"
#include "wavelorn_pet/animation/embedded_frames.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/dialogue.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

#include "shown_colours.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;

constexpr int kClickCols = 120;
constexpr int kClickRows = 30;
constexpr int kClickCellW = 10;
constexpr int kClickCellH = 20;

int digits_at(std::string_view s, std::size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return v;
}

// An image as the terminal shows it. Pixels are RGBA; a Sixel pixel holds
// its colour register in red and 255 in alpha.
struct ShownImage {
  int left = 0;  // screen pixels
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool opaque(int x, int y) const { return pixel(x, y)[3] >= 128; }
  // Transparent outside the image.
  std::array<std::uint8_t, 4> pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The 1-based cell under the screen pixel.
  static std::pair<int, int> cell_of(int x, int y) { return {x / kClickCellW + 1, y / kClickCellH + 1}; }
  // The cell nearest the picture's middle all of whose pixels the image
  // covers, so that a press there is on the whale itself.
  std::optional<std::pair<int, int>> solid_cell() const {
    std::optional<std::pair<int, int>> best;
    long best_distance = 0;
    for (int row = top / kClickCellH + 1; (row - 1) * kClickCellH < top + height; ++row) {
      for (int col = left / kClickCellW + 1; (col - 1) * kClickCellW < left + width; ++col) {
        bool solid = true;
        for (int y = 0; y < kClickCellH && solid; ++y) {
          for (int x = 0; x < kClickCellW && solid; ++x) {
            solid = opaque((col - 1) * kClickCellW + x - left, (row - 1) * kClickCellH + y - top);
          }
        }
        const long dx = (col - 1) * kClickCellW - (left + width / 2);
        const long dy = (row - 1) * kClickCellH - (top + height / 2);
        if (solid && (!best || dx * dx + dy * dy < best_distance)) {
          best = std::pair{col, row};
          best_distance = dx * dx + dy * dy;
        }
      }
    }
    return best;
  }
};

// What the session's bytes show on a terminal: the text through a VT
// screen, the Kitty images with their placements, the Sixel images where
// they were put.
class ShownScreen {
 public:
  explicit ShownScreen(bool kitty) : kitty_(kitty) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes.compare(i, 2, "\x1b_") == 0 || bytes.compare(i, 2, "\x1bP") == 0) {
        const std::size_t end = bytes.find("\x1b\\", i);
        const std::string_view body = bytes.substr(i + 2, end == std::string_view::npos ? end : end - i - 2);
        if (bytes[i + 1] == '_') {
          graphics(body);
        } else {
          sixel(body);
        }
        i = end == std::string_view::npos ? bytes.size() : end + 2;
        continue;
      }
      const std::size_t next = std::min(bytes.find("\x1b_", i + 1), bytes.find("\x1bP", i + 1));
      const std::string_view text = bytes.substr(i, next == std::string_view::npos ? next : next - i);
      track_cursor(text);
      if (kitty_ && drops_.feed(text)) {
        images_.clear();
        placements_.clear();
      }
      screen_.feed(text);
      i = next == std::string_view::npos ? bytes.size() : next;
    }
  }

  // The whale: the Kitty image at its depth, or the last large Sixel image.
  std::optional<ShownImage> whale() const { return kitty_ ? placed(kWhaleZ) : sixel_whale_; }
  std::optional<ShownImage> treat() const { return kitty_ ? placed(kTreatZ) : sixel_treat_; }
  // 0 for single width, else the `ESC #` final of the 1-based row.
  char line_size(int row) const {
    const auto size = line_sizes_.find(row);
    return size == line_sizes_.end() ? 0 : size->second;
  }
  // Sixel pictures that started on a double-size row.
  int pictures_off_place() const { return pictures_off_place_; }

  // The text rows: the VT screen's, with the Kitty menu or bubble image read
  // back into characters over its cells.
  std::vector<std::string> rows(const GlyphFont* font) const {
    std::vector<std::string> text(kClickRows);
    for (int r = 0; r < kClickRows; ++r) text[r] = screen_.row_text(r);
    if (!kitty_ || font == nullptr) return text;
    for (auto& row : text) row.assign(kClickCols, ' ');
    const auto box = placed(kOverlayZ);
    if (!box) return text;
    const int col0 = box->left / kClickCellW;
    const int row0 = box->top / kClickCellH;
    for (int y = 0; y * 16 < box->height; ++y) {
      for (int x = 0; x * 8 < box->width; ++x) {
        if (row0 + y < kClickRows && col0 + x < kClickCols) text[row0 + y][col0 + x] = read_glyph(*box, x, y, *font);
      }
    }
    return text;
  }

  // The (text, ground) colours of each character of the one-column `text`
  // that shows from the 1-based cell `at`, on `terminal`: the text's cells
  // from the VT screen, or the Kitty box image's pixels over them.
  std::vector<std::pair<render::Rgb, render::Rgb>> text_colours(std::pair<int, int> at, std::string_view text,
                                                                  const TerminalColours& terminal) const {
    std::vector<std::pair<render::Rgb, render::Rgb>> pairs;
    const auto box = kitty_ ? placed(kOverlayZ) : std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') continue;
      const int col = at.first - 1 + static_cast<int>(i), row = at.second - 1;
      if (!kitty_) {
        pairs.push_back(shown_pair(screen_.cell(row, col), terminal));
        continue;
      }
      if (!box) return {};
      std::vector<std::array<std::uint8_t, 4>> pixels;
      const int x0 = (col - box->left / kClickCellW) * 8, y0 = (row - box->top / kClickCellH) * 16;
      for (int y = y0; y < y0 + 16; ++y) {
        for (int x = x0; x < x0 + 8; ++x) pixels.push_back(box->pixel(x, y));
      }
      const auto cell = pixel_pairs(pixels, terminal);
      pairs.insert(pairs.end(), cell.begin(), cell.end());
    }
    return pairs;
  }

  // The 1-based cell where `label` starts, if it shows.
  std::optional<std::pair<int, int>> find(std::string_view label, const GlyphFont* font) const {
    return find_in(rows(font), label);
  }
  static std::optional<std::pair<int, int>> find_in(const std::vector<std::string>& rows, std::string_view label) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (const std::size_t at = rows[r].find(label); at != std::string::npos) {
        return std::pair{static_cast<int>(at) + 1, static_cast<int>(r) + 1};
      }
    }
    return std::nullopt;
  }

 private:
  struct Image {
    int width = 0;
    int height = 0;
    bool zlib = false;  // o=z
    bool png = false;   // f=100
    std::string data;
  };
  struct Placement {
    std::uint32_t id = 0;
    int col = 1;
    int row = 1;
    int x = 0;
    int y = 0;
    int z = 0;
  };

  // The ASCII character whose glyph, drawn 8 pixels wide as the box image
  // draws it, is the cell's ink (the pixels unlike most of the cell's);
  // '?' for any other.
  static char read_glyph(const ShownImage& box, int cx, int cy, const GlyphFont& font) {
    std::map<std::array<std::uint8_t, 4>, int> seen;
    for (int gy = 0; gy < 16; ++gy) {
      for (int k = 0; k < 8; ++k) {
        auto p = box.pixel(cx * 8 + k, cy * 16 + gy);
        if (p[3] < 128) p = {};
        ++seen[p];
      }
    }
    const auto ground = std::ranges::max_element(seen, {}, [](const auto& c) { return c.second; })->first;
    const auto inked = [&](int x, int y) {
      auto p = box.pixel(x, y);
      if (p[3] < 128) p = {};
      return p != ground;
    };
    for (char c = ' '; c <= '~'; ++c) {
      const Glyph& glyph = font.glyph(static_cast<char32_t>(c));
      bool same = true;
      for (int gy = 0; gy < 16 && same; ++gy) {
        for (int k = 0; k < 8 && same; ++k) {
          const bool ink = c != ' ' && glyph.width != 0 && glyph.bit(static_cast<std::uint32_t>(k * glyph.width / 8), gy);
          same = ink == inked(cx * 8 + k, cy * 16 + gy);
        }
      }
      if (same) return c;
    }
    return '?';
  }

  // The cursor as placed by CUP, and the line size each row has as xterm
  // keeps it (`ESC # 3` to `6` at the cursor's row).
  void track_cursor(std::string_view text) {
    for (std::size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', at + 1)) {
      if (text.compare(at, 2, "\x1b#") == 0 && at + 2 < text.size() && text[at + 2] >= '3' && text[at + 2] <= '6') {
        line_sizes_[cursor_.second] = text[at + 2] == '5' ? 0 : text[at + 2];
        continue;
      }
      if (text.compare(at, 3, "\x1b[H") == 0) {
        cursor_ = {1, 1};
        continue;
      }
      if (text.compare(at, 2, "\x1b[") != 0) continue;
      std::size_t i = at + 2;
      const int row = digits_at(text, i);
      if (i >= text.size() || text[i] != ';') continue;
      ++i;
      const int col = digits_at(text, i);
      if (i < text.size() && text[i] == 'H') cursor_ = {col, row};
    }
  }

  void graphics(std::string_view body) {
    // "G" keys ";" payload
    const std::size_t semi = body.find(';');
    const std::string_view keys = body.substr(1, semi == std::string_view::npos ? semi : semi - 1);
    std::map<std::string, std::string> k;
    for (std::size_t i = 0; i < keys.size();) {
      const std::size_t comma = std::min(keys.find(',', i), keys.size());
      const std::string_view pair = keys.substr(i, comma - i);
      if (const std::size_t eq = pair.find('='); eq != std::string_view::npos) {
        k[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
      }
      i = comma + 1;
    }
    const auto number = [&](const char* key) { return k.contains(key) ? std::stol(k[key]) : 0L; };
    const std::string action = k.contains("a") ? k["a"] : "";
    if (action == "t" || (action.empty() && loading_)) {
      if (action == "t") {
        loading_ = static_cast<std::uint32_t>(number("i"));
        std::erase_if(placements_, [&](const Placement& p) { return p.id == *loading_; });
        images_[*loading_] = {static_cast<int>(number("s")), static_cast<int>(number("v")), k["o"] == "z", k["f"] == "100", {}};
      }
      if (semi != std::string_view::npos) images_[*loading_].data.append(body.substr(semi + 1));
      if (number("m") == 0) loading_.reset();
    } else if (action == "p") {
      const auto id = static_cast<std::uint32_t>(number("i"));
      std::erase_if(placements_, [&](const Placement& p) { return p.id == id; });
      placements_.push_back({id, cursor_.first, cursor_.second, static_cast<int>(number("X")),
                             static_cast<int>(number("Y")), static_cast<int>(number("z"))});
    } else if (action == "d") {
      // "d=i" takes the image's placements off and keeps the image; "d=I"
      // frees it and every other image left without a placement.
      const auto id = static_cast<std::uint32_t>(number("i"));
      std::erase_if(placements_, [&](const Placement& p) {
        return p.id == id && (!k.contains("p") || number("p") == 0 || number("p") == 1);
      });
      if (test_support::kitty_delete_frees_unplaced(k["d"])) {
        std::erase_if(images_, [&](const auto& image) {
          return std::ranges::none_of(placements_, [&](const Placement& p) { return p.id == image.first; });
        });
      }
    }
  }

  std::optional<ShownImage> placed(int z) const {
    for (const Placement& p : placements_) {
      const auto image = images_.find(p.id);
      if (p.z != z || image == images_.end()) continue;
      const std::size_t size = static_cast<std::size_t>(image->second.width) * image->second.height * 4;
      std::vector<std::uint8_t> pixels = base64_decoded(image->second.data);
      int width = image->second.width, height = image->second.height;
      if (image->second.zlib) pixels = inflated(pixels, size).value_or(std::vector<std::uint8_t>{});
      if (image->second.png) {
        const auto picture = png_decoded(pixels);
        if (!picture) return std::nullopt;
        width = static_cast<int>(picture->width);
        height = static_cast<int>(picture->height);
        pixels = picture->rgba;
      } else if (pixels.size() != size) {
        return std::nullopt;
      }
      return ShownImage{(p.col - 1) * kClickCellW + p.x, (p.row - 1) * kClickCellH + p.y, width, height,
                        std::move(pixels)};
    }
    return std::nullopt;
  }

  // "P1;P2;P3q\"1;1;W;H" colour definitions and sixels.
  void sixel(std::string_view body) {
    // xterm lays a picture that starts on a double-size row at other columns.
    if (line_size(cursor_.second) != 0) ++pictures_off_place_;
    const std::size_t q = body.find('q');
    if (q == std::string_view::npos) return;
    std::string_view data = body.substr(q + 1);
    ShownImage image;
    image.left = (cursor_.first - 1) * kClickCellW;
    image.top = (cursor_.second - 1) * kClickCellH;
    int colour = 0, x = 0, band = 0;
    for (std::size_t i = 0; i < data.size();) {
      const char c = data[i];
      if (c == '"') {
        ++i;
        std::array<int, 4> raster{};
        for (int n = 0; n < 4; ++n) {
          raster[n] = digits_at(data, i);
          if (i < data.size() && data[i] == ';') ++i;
        }
        image.width = raster[2];
        image.height = raster[3];
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
        continue;
      }
      if (c == '#') {
        ++i;
        colour = digits_at(data, i);
        while (i < data.size() && (data[i] == ';' || (data[i] >= '0' && data[i] <= '9'))) ++i;
        continue;
      }
      if (c == '$' || c == '-') {
        x = 0;
        band += c == '-';
        ++i;
        continue;
      }
      int repeat = 1;
      if (c == '!') {
        ++i;
        repeat = digits_at(data, i);
      }
      if (i >= data.size()) break;
      const int bits = data[i++] - 63;
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int bit = 0; bit < 6 && bits >= 0 && bits < 64; ++bit) {
          const int y = band * 6 + bit;
          if ((bits & (1 << bit)) == 0 || x >= image.width || y >= image.height) continue;
          std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
          p[0] = static_cast<std::uint8_t>(colour);
          p[3] = 255;
        }
      }
    }
    // The whale is at least 48 pixels tall; the treat is one cell high.
    (image.height >= 48 ? sixel_whale_ : sixel_treat_) = std::move(image);
  }

  bool kitty_;
  test_support::VtScreen screen_{kClickRows, kClickCols};
  test_support::KittyPictureDrops drops_;
  std::pair<int, int> cursor_{1, 1};  // (col, row)
  std::map<int, char> line_sizes_;
  int pictures_off_place_ = 0;
  std::map<std::uint32_t, Image> images_;
  std::optional<std::uint32_t> loading_;
  std::vector<Placement> placements_;
  std::optional<ShownImage> sixel_whale_;
  std::optional<ShownImage> sixel_treat_;
};

// The frame (0..73) that the whale's picture shows: the one the fewest
// pixels differ from, either way round. Sixel colours are compared by their
// 3-3-2 register.
std::size_t shown_frame(const ShownImage& whale, bool kitty) {
  const int size = std::min(whale.width, whale.height);
  // A Sixel image carries its pixel offsets as a clear margin.
  const int dx = whale.width - size;
  const int dy = whale.height - size;
  static std::map<int, std::vector<std::vector<std::uint8_t>>> references;
  auto& frames = references[size];
  if (frames.empty()) {
    for (std::size_t frame = 0; frame < kFrameCount; ++frame) {
      for (const bool mirror : {false, true}) {
        frames.push_back(compose_sprite(frame, static_cast<std::uint32_t>(size), mirror, std::nullopt, std::nullopt));
      }
    }
  }
  std::size_t best = kFrameCount;
  std::size_t best_diff = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& ref = frames[i];
    std::size_t diff = 0;
    for (int y = 0; y < size && (best == kFrameCount || diff < best_diff); ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* r = &ref[(static_cast<std::size_t>(y) * size + x) * 4];
        const std::uint8_t* s = &whale.pixels[(static_cast<std::size_t>(y + dy) * whale.width + x + dx) * 4];
        const bool r_on = r[3] >= 128;
        const bool s_on = s[3] >= 128;
        if (r_on != s_on) {
          ++diff;
        } else if (r_on && kitty) {
          diff += r[0] != s[0] || r[1] != s[1] || r[2] != s[2];
        } else if (r_on) {
          diff += s[0] != ((r[0] & 224) | ((r[1] >> 3) & 28) | (r[2] >> 6));
        }
      }
    }
    if (best == kFrameCount || diff < best_diff) {
      best = i / 2;
      best_diff = diff;
    }
  }
  return best;
}

bool frame_among(std::size_t frame, std::initializer_list<std::size_t> frames) {
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

constexpr std::initializer_list<std::size_t> kHeartsFrames = {64, 65, 66, 67, 68, 69, 70, 71, 72, 73};
constexpr std::initializer_list<std::size_t> kBubblesFrames = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr std::initializer_list<std::size_t> kNapFrames = {44, 45, 46, 47};
constexpr std::initializer_list<std::size_t> kEatingFrames = {48, 42, 50, 49};

// How much of `bytes` ends outside any escape sequence.
std::size_t complete_prefix(std::string_view bytes) {
  std::size_t done = 0;
  for (std::size_t i = bytes.find('\x1b'); i != std::string_view::npos; i = bytes.find('\x1b', done)) {
    if (i + 1 >= bytes.size()) return i;
    const char kind = bytes[i + 1];
    if (kind == '_' || kind == 'P') {
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) return i;
      done = end + 2;
    } else if (kind == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end >= bytes.size()) return i;
      done = end + 1;
    } else {
      done = i + 2;
    }
  }
  return bytes.size();
}

std::string sgr(int buttons, std::pair<int, int> cell, bool release = false) {
  return fmt::format("\x1b[<{};{};{}{}", buttons, cell.first, cell.second, release ? 'm' : 'M');
}

// The pet with only its mouse over a child that answers each typed line, on
// a terminal of 120 x 30 cells of 10 x 20 pixels, its clock in the test's
// hands. Every action is followed by a typed line: once the child's answer
// shows, the session has routed the reports typed before it and drawn the
// pet at least once since.
class PetOnTerminal {
 public:
  explicit PetOnTerminal(bool kitty)
      : kitty_(kitty),
        font_(load_font()),
        state_(PetSessionState::create(make_pet(kitty, font_, clock_.now()), pack_, true, false, clock_.now())),
        session_(state_),
        shown_(kitty),
        terminal_(
            [this] {
              overlay::OverlayOptions options;
              // A line "bytes:line" has the child write the bytes (as
              // printf reads them) first, in the same write as the answer:
              // output that comes in two reads at one instant of the test's
              // clock waits for that clock to move on.
              options.command = {"sh", "-c",
                                 "stty -echo; printf READY; while read -r l; do case $l in *:*) p=${l%%:*};; *) p=;; "
                                 "esac; printf \"$p<%s>\" \"${l#*:}\"; done"};
              const render::CellPixels cell{kClickCellW, kClickCellH};
              options.cell_pixels = kitty_ ? overlay::CellPixelsSetting::kitty(cell)
                                           : overlay::CellPixelsSetting::sixel(cell);
              options.mouse_capture = true;
              options.clock = std::make_shared<const render::ManualClock>(clock_);
              return overlay::OverlaySession::run(std::move(options), session_);
            },
            winsize{kClickRows, kClickCols, kClickCols * kClickCellW, kClickRows * kClickCellH}) {}

  bool started() const { return terminal_.started() && font_ != nullptr; }
  const GlyphFont* font() const { return kitty_ ? font_.get() : nullptr; }

  // Types `bytes`, then a line; true when the terminal showed a frame for
  // which `done` holds before the child's answer to the line came. The
  // session writes what the pet drew for the reports before it hands the
  // line to the child, so no output of the child is needed to draw them.
  bool act(std::string_view bytes, const std::function<bool(const ShownScreen&)>& done) {
    const std::string line = fmt::format("s{}", ++lines_);
    clock_.advance(kQuietInterval);
    terminal_.send(std::string(bytes) + line + "\r");
    const std::string answer = "<" + line + ">";
    if (!terminal_.wait_for(answer)) return false;
    return frames_until(terminal_.host().find(answer, fed_), done);
  }
  // The child writes `bytes` (as printf reads them); true once it did.
  bool child_writes(std::string_view bytes) {
    const std::string line = fmt::format("s{}", ++lines_);
    clock_.advance(kQuietInterval);
    terminal_.send(fmt::format("{}:{}\r", bytes, line));
    return terminal_.wait_for("<" + line + ">");
  }
  // The child reads lines; the pet may have drawn.
  bool ready() { return terminal_.wait_for("READY"); }
  // The clock moves on by `span`; true once the terminal showed a frame for
  // which `done` holds and the child answered a line typed after, which has
  // the session draw again, so there is a frame to see even when nothing
  // moves any more.
  bool pass(std::chrono::milliseconds span, const std::function<bool(const ShownScreen&)>& done) {
    clock_.advance(std::max<tui::Duration>(span, kQuietInterval));
    const std::string line = fmt::format("s{}", ++lines_);
    const std::size_t from = terminal_.host().size();
    terminal_.send(line + "\r");
    const std::string answer = "<" + line + ">";
    bool held = false;
    return terminal_.wait_until([&](const std::string& host) {
      held = frames_until(host.size(), done) || held;
      return held && host.find(answer, from) != std::string::npos;
    });
  }
  // The first frame the last check held for.
  struct Frame {
    std::optional<ShownImage> whale;
    std::vector<std::string> rows;
    std::optional<std::pair<int, int>> find(std::string_view label) const { return ShownScreen::find_in(rows, label); }
  };
  const Frame& seen() const { return seen_; }
  // Sees every frame the terminal presents.
  std::function<void(const ShownScreen&)> every_frame;
  std::string finish() {
    terminal_.send("\x1d");
    (void)terminal_.wait_exit();
    return terminal_.host();
  }

 private:
  // Reads the stream up to `end`, an escape sequence cut there left for
  // later; true when `done` held for one of the frames the terminal
  // presented, each at the end of a synchronized update.
  bool frames_until(std::size_t end, const std::function<bool(const ShownScreen&)>& done) {
    const std::string_view host = std::string_view(terminal_.host()).substr(0, end);
    bool held = false;
    for (std::size_t frame = host.find(kFrameEnd, fed_); frame != std::string_view::npos;
         frame = host.find(kFrameEnd, fed_)) {
      shown_.feed(host.substr(fed_, frame + kFrameEnd.size() - fed_));
      fed_ = frame + kFrameEnd.size();
      if (every_frame) every_frame(shown_);
      if (!held && done(shown_)) {
        held = true;
        seen_ = {shown_.whale(), shown_.rows(font())};
      }
    }
    const std::size_t n = complete_prefix(host.substr(fed_));
    shown_.feed(host.substr(fed_, n));
    fed_ += n;
    return held;
  }
  static constexpr std::string_view kFrameEnd = "\x1b[?2026l";
  static std::shared_ptr<const GlyphFont> load_font() {
    auto font = GlyphFont::load(std::string(kGlyphFontPath));
    return font ? std::make_shared<const GlyphFont>(std::move(*font)) : nullptr;
  }
  static Pet make_pet(bool kitty, const std::shared_ptr<const GlyphFont>& font, tui::Instant now) {
    static const Pack pack;
    std::optional<PetKittyImages> images;
    if (kitty) {
      auto created = PetKittyImages::create();
      if (created) images = std::move(*created);
    }
    return Pet::create(pack, {PetFeature::Mouse}, false, std::move(images), kitty ? font : nullptr, now);
  }

  // The session takes the child's output at once only after this long
  // without output on its clock.
  static constexpr auto kQuietInterval = 20ms;

  bool kitty_;
  render::ManualClock clock_;
  std::shared_ptr<const Pack> pack_ = std::make_shared<const Pack>();
  std::shared_ptr<const GlyphFont> font_;
  PetSessionState state_;
  PetSession session_;
  int lines_ = 0;
  ShownScreen shown_;
  std::size_t fed_ = 0;
  Frame seen_;
  // Last: the session starts once everything it uses is there.
  test_support::ThreadTerminal<std::expected<std::uint32_t, IoError>> terminal_;
};

struct Protocol {
  const char* name;
  bool kitty;
};
constexpr Protocol kProtocols[] = {{"kitty", true}, {"sixel", false}};

// Petting, the menu with each of its items, and dragging, as a user does it;
// each press is answered by a drawing of its own.
TEST(PetClick, TheWhaleAnswersPressesOnItsPixels) {
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    PetOnTerminal pet(protocol.kitty);
    ASSERT_TRUE(pet.started());
    const GlyphFont* font = pet.font();
    const auto label = [](std::size_t item) { return kMenuItems[item].label(false); };
    const auto shows = [&](std::string_view text) {
      return [font, text](const ShownScreen& s) { return s.find(text, font).has_value(); };
    };
    const auto frame_in = [&](std::initializer_list<std::size_t> frames, bool menu_shown = false) {
      return [&, frames, menu_shown](const ShownScreen& s) {
        const auto whale = s.whale();
        return whale && frame_among(shown_frame(*whale, protocol.kitty), frames) &&
               s.find(label(0), font).has_value() == menu_shown;
      };
    };
    const auto click = [](int button, std::pair<int, int> cell) { return sgr(button, cell) + sgr(button, cell, true); };

    const bool drawn = pet.ready() && pet.pass(0s, [](const ShownScreen& s) { return s.whale().has_value(); });
    std::optional<ShownImage> whale = pet.seen().whale;
    std::optional<std::pair<int, int>> on_whale = whale ? whale->solid_cell() : std::nullopt;
    std::vector<std::pair<const char*, bool>> steps;
    const auto step = [&](const char* name, const std::function<bool()>& check) {
      if (!steps.empty() && !steps.back().second) return;
      steps.emplace_back(name, check());
    };
    if (drawn && on_whale) {
      const std::pair<int, int> at = *on_whale;
      step("a left press shows hearts and the hint", [&] {
        return pet.act(click(0, at), [&](const ShownScreen& s) {
          return frame_in(kHeartsFrames)(s) && shows(hint_text(false))(s);
        });
      });
      step("a right press opens the menu", [&] { return pet.act(click(2, at), shows(label(0))); });
      step("another closes it", [&] { return pet.act(click(2, at), frame_in(kHeartsFrames)); });
      // Each item, chosen with a left press on its label, does what it says.
      const auto choose = [&](std::size_t item) {
        if (!pet.act(click(2, at), shows(label(item)))) return std::optional<std::pair<int, int>>{};
        return pet.seen().find(label(item));
      };
      step("bubbles", [&] {
        const auto item = choose(1);
        return item && pet.act(click(0, *item), frame_in(kBubblesFrames)) && pet.pass(3s, frame_in({19, 41, 42}));
      });
      step("a nap", [&] {
        const auto item = choose(2);
        return item && pet.act(click(0, *item), frame_in(kNapFrames)) && pet.pass(5s, frame_in({19, 41, 42}));
      });
      // The fish follows the pointer until a press drops it on the whale,
      // which eats it.
      const std::pair<int, int> away{10, 5};
      const auto fish_at = [](std::pair<int, int> cell) {
        return [cell](const ShownScreen& s) {
          const auto fish = s.treat();
          const int x = (cell.first - 1) * kClickCellW;
          return fish && fish->left <= x && fish->left + fish->width > x && fish->top / kClickCellH + 1 == cell.second;
        };
      };
      step("a treat", [&] {
        const auto item = choose(0);
        return item && pet.act(click(0, *item) + sgr(35, away), [](const ShownScreen& s) { return s.treat().has_value(); }) &&
               pet.pass(100ms, fish_at(away));
      });
      step("eaten", [&] {
        return pet.act(sgr(35, at) + click(0, at), [](const ShownScreen&) { return true; }) &&
               pet.pass(300ms, frame_in(kEatingFrames));
      });
      // The cell the whale is held by ends under the pointer.
      step("a drag", [&] {
        if (!pet.pass(5s, [](const ShownScreen& s) { return s.whale().has_value(); })) return false;
        whale = pet.seen().whale;
        on_whale = whale ? whale->solid_cell() : std::nullopt;
        if (!on_whale) return false;
        const std::pair<int, int> from = *on_whale;
        const std::pair<int, int> to{from.first - 40, from.second - 6};
        const std::pair<int, int> mid{from.first - 20, from.second - 3};
        const int left = whale->left + (to.first - from.first) * kClickCellW;
        const int top = whale->top + (to.second - from.second) * kClickCellH;
        return pet.act(sgr(0, from) + sgr(32, mid) + sgr(32, to) + sgr(0, to, true),
                       [](const ShownScreen& s) { return s.whale().has_value(); }) &&
               pet.pass(2s, [&](const ShownScreen& s) {
                 const auto w = s.whale();
                 return w && w->left / kClickCellW == left / kClickCellW && w->top / kClickCellH == top / kClickCellH;
               });
      });
    }
    const std::string host = pet.finish();
    ASSERT_TRUE(drawn && on_whale) << ::testing::PrintToString(host.substr(0, 2000));
    for (const auto& [name, passed] : steps) {
      EXPECT_TRUE(passed) << name << ", the whale pressed at cell " << on_whale->first << "," << on_whale->second;
    }
    EXPECT_EQ(steps.size(), 8u);
  }
}

// kitty drops every picture it keeps at an erase of the display or of the
// scrollback (`clear` writes both), and at a delete that frees data every
// picture without a placement: the whale shows in every frame after the
// child's `clear`, after `printf '\e[3J'`, and through its own hint, menu and
// a treat eaten, each with the pictures it changes to.
TEST(PetClick, TheWhaleShowsThroughClearAndItsOwnBoxesOnKitty) {
  PetOnTerminal pet(true);
  ASSERT_TRUE(pet.started());
  const GlyphFont* font = pet.font();
  int frames = 0, missing = 0;
  const auto whale_in_every_frame = [](const ShownScreen& s) { return s.whale().has_value(); };
  const auto with_whale = [&](std::string_view text) {
    return [&, text](const ShownScreen& s) { return s.whale().has_value() && s.find(text, font).has_value(); };
  };
  ASSERT_TRUE(pet.ready() && pet.pass(0s, whale_in_every_frame));
  // Counted from the first frame of each step that shows the whale: the
  // child's erase may show before the whale is drawn again.
  bool back = false;
  pet.every_frame = [&](const ShownScreen& s) {
    back = back || s.whale().has_value();
    frames += back;
    missing += back && !s.whale().has_value();
  };
  const auto whale = pet.seen().whale;
  const auto at = whale ? whale->solid_cell() : std::nullopt;
  ASSERT_TRUE(at);
  const auto click = [](int button, std::pair<int, int> cell) { return sgr(button, cell) + sgr(button, cell, true); };
  std::vector<std::pair<const char*, bool>> steps;
  const auto step = [&](const char* name, bool passed) {
    steps.emplace_back(name, passed);
    EXPECT_EQ(missing, 0) << name << ": " << missing << " of " << frames << " frames without the whale";
    missing = frames = 0;
    back = false;
  };
  step("clear", pet.child_writes("\\033[H\\033[2J\\033[3J") && pet.pass(5s, whale_in_every_frame) &&
                    pet.pass(5s, whale_in_every_frame));
  step("ED 3", pet.child_writes("\\033[3J") && pet.pass(5s, whale_in_every_frame) &&
                   pet.pass(5s, whale_in_every_frame));
  step("the hint", pet.act(click(0, *at), with_whale(hint_text(false))) && pet.pass(1s, whale_in_every_frame));
  const std::string_view feed = kMenuItems[0].label(false);
  step("the menu", pet.act(click(2, *at), with_whale(feed)) && pet.pass(1s, whale_in_every_frame));
  const auto item = pet.seen().find(feed);
  step("a treat", item && pet.act(click(0, *item) + sgr(35, {10, 5}), [&](const ShownScreen& s) {
    return s.whale().has_value() && s.treat().has_value();
  }));
  step("eaten", pet.act(sgr(35, *at) + click(0, *at), whale_in_every_frame) && pet.pass(5s, whale_in_every_frame));
  pet.finish();
  for (const auto& [name, passed] : steps) EXPECT_TRUE(passed) << name;
}

// xterm lays a double-width row out at twice the columns: a picture that
// starts on one lands elsewhere. The whale starts each picture on a row made
// single width for it, and every row it has left shows double width again.
TEST(PetOverSizedRows, PicturesStartOnSingleWidthRowsAndRowsLeftComeBackWhole) {
  PetOnTerminal pet(false);
  ASSERT_TRUE(pet.started());
  const auto whale_shown = [](const ShownScreen& s) { return s.whale().has_value(); };
  ASSERT_TRUE(pet.ready() && pet.pass(0s, whale_shown));
  std::string lines;
  for (int row = 1; row < kClickRows; ++row) lines += fmt::format("\\033[{};1H\\033#6wide {}", row, row);
  lines += fmt::format("\\033[{};1H", kClickRows);
  ASSERT_TRUE(pet.child_writes(lines));
  ASSERT_TRUE(pet.pass(1s, whale_shown));
  const auto whale = pet.seen().whale;
  const auto from = whale ? whale->solid_cell() : std::nullopt;
  ASSERT_TRUE(from);
  // Dragged up and to the left, across rows it did not cover.
  const std::pair<int, int> to{from->first - 40, from->second - 6};
  const std::pair<int, int> mid{from->first - 20, from->second - 3};
  // The drop shows the hint for 3 s, in a box over double-width rows, which
  // go single width for its text.
  std::optional<char> hint_row_size;
  ASSERT_TRUE(pet.act(sgr(0, *from) + sgr(32, mid) + sgr(32, to) + sgr(0, to, true), [&](const ShownScreen& s) {
    const auto hint = s.find(hint_text(false), nullptr);
    if (hint) hint_row_size = s.line_size(hint->second);
    return hint.has_value();
  }));
  int off_place = 0;
  std::vector<int> narrow_rows;
  ASSERT_TRUE(pet.pass(4s, [&](const ShownScreen& s) {
    off_place = s.pictures_off_place();
    narrow_rows.clear();
    const auto shown = s.whale();
    const int first_row = shown ? shown->top / kClickCellH + 1 : 0;
    for (int row = 1; row < kClickRows; ++row) {
      if (row != first_row && s.line_size(row) != '6') narrow_rows.push_back(row);
    }
    return shown.has_value();
  }));
  pet.finish();
  EXPECT_EQ(hint_row_size, std::optional<char>(0)) << "the hint's text on a double-width row";
  EXPECT_EQ(off_place, 0) << "pictures started on a double-width row";
  EXPECT_TRUE(narrow_rows.empty()) << "rows left single width: " << ::testing::PrintToString(narrow_rows);
}

// The hint a press shows lasts three seconds of the session's clock, the
// one its frames run on, however long the machine took: still up just before
// they pass, gone just after.
TEST(PetClick, TheHintLastsThreeSecondsOfTheSessionClock) {
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    PetOnTerminal pet(protocol.kitty);
    ASSERT_TRUE(pet.started());
    const GlyphFont* font = pet.font();
    const auto hint = [font](bool shown) {
      return [font, shown](const ShownScreen& s) { return s.find(hint_text(false), font).has_value() == shown; };
    };
    ASSERT_TRUE(pet.ready() && pet.pass(0s, [](const ShownScreen& s) { return s.whale().has_value(); }));
    const auto whale = pet.seen().whale;
    const auto at = whale ? whale->solid_cell() : std::nullopt;
    ASSERT_TRUE(at);
    EXPECT_TRUE(pet.act(sgr(0, *at) + sgr(0, *at, true), hint(true)));
    EXPECT_TRUE(pet.pass(2900ms, hint(true)));
    EXPECT_TRUE(pet.pass(100ms, hint(false)));
    pet.finish();
  }
}

// The hint is the only sign that the menu exists: its words stand out from
// what they are drawn on, on a white terminal as on a black one, as the
// terminal shows them.
TEST(PetClick, TheHintReadsOnAWhiteAndOnABlackTerminal) {
  for (const Protocol& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    PetOnTerminal pet(protocol.kitty);
    ASSERT_TRUE(pet.started());
    const GlyphFont* font = pet.font();
    ASSERT_TRUE(pet.ready() && pet.pass(0s, [](const ShownScreen& s) { return s.whale().has_value(); }));
    const auto whale = pet.seen().whale;
    const auto at = whale ? whale->solid_cell() : std::nullopt;
    ASSERT_TRUE(at);
    const std::string_view hint = hint_text(false);
    std::map<const char*, std::vector<std::pair<render::Rgb, render::Rgb>>> shown;
    EXPECT_TRUE(pet.act(sgr(0, *at) + sgr(0, *at, true), [&](const ShownScreen& s) {
      const auto where = s.find(hint, font);
      if (!where) return false;
      for (const TerminalColours& terminal : kBothTerminals) shown[terminal.name] = s.text_colours(*where, hint, terminal);
      return true;
    }));
    pet.finish();
    for (const TerminalColours& terminal : kBothTerminals) {
      const auto& pairs = shown[terminal.name];
      EXPECT_GE(pairs.size(), 19u) << terminal.name;
      EXPECT_TRUE(std::ranges::all_of(pairs, [](const auto& pair) { return contrast(pair) >= tui::kReadableContrast; }))
          << terminal.name << ", least: " << least_contrast(pairs);
    }
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
