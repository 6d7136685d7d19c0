#pragma once
// A VT screen model that also keeps the pictures placed on it: Kitty
// placements (`a=p`, `a=T`) and Sixel images, each at the cursor where it
// arrived and over the cells it covers, moving up with the text as the
// screen scrolls. A picture pushed off the top is gone. Kitty pictures are
// kept and dropped as kitty keeps them (kitty_keeping.hpp), or as the
// protocol has it when asked (`KittyDeletes`): a placement of an id the
// terminal no longer holds shows nothing. Kitty transmissions
// (`a=t`, `a=T`, in chunks) keep their pixels by image id, inflated when
// they say o=z, read from the PNG file when they say f=100. The text model
// never sees the graphics commands.
//
// Sixel pixels go as xterm lets them go: an erase (EL, ED, ECH) takes them
// from the cells it clears, only up to the screen's right edge; pixels
// beyond a narrower window's edge stay and show again when it grows wider.
// Text written over them leaves them (xterm clears them, other terminals
// keep them: the reading that leaves more). A picture reaching the last
// line scrolls the screen as xterm's Sixel scrolling does. With
// `keep_scrollback` the lines, with their pictures, go up into a scrollback
// and come back when the window grows taller.

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/test_support/kitty_keeping.hpp"
#include "vantok/test_support/kitty_payload.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::test_support {

struct PlacedPicture {
  int row = 0;  // may be negative: its top scrolled off
  int column = 0;
  int rows = 0;
  int columns = 0;
  std::uint32_t image = 0;      // Kitty's image id, 0 for Sixel
  std::uint32_t placement = 0;  // Kitty's placement number
  std::vector<bool> erased = {};  // a Sixel picture's cells an erase cleared, row by row
  long long z = 0;                // a Kitty placement's depth
};

// A Kitty image's pixels as sent: 4 bytes a pixel (f=32 and PNG files) or 3
// (f=24); empty when the payload did not decode to its stated size.
struct KittyImagePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
};

class PictureScreen {
 public:
  // `cell_width` × `cell_height` pixels a cell, for Sixel's size.
  PictureScreen(int rows, int columns, int cell_width, int cell_height,
                KittyDeletes deletes = KittyDeletes::Kitty0265)
      : screen_(rows, columns),
        rows_(rows),
        columns_(columns),
        cell_width_(cell_width),
        cell_height_(cell_height),
        deletes_(deletes) {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.sb_pushline = &pushed;
      return c;
    }();
    screen_.set_callbacks(&callbacks, this);
  }

  // Graphics commands may be split across calls.
  void feed(std::string_view bytes) {
    held_.append(bytes);
    std::size_t at = 0;
    while (at < held_.size()) {
      const std::size_t kitty = held_.find("\x1b_G", at);
      const std::size_t sixel = held_.find("\x1bP", at);
      const std::size_t start = std::min(kitty, sixel);
      if (start == std::string::npos) {
        // An escape at the very end may begin a command, an unfinished
        // control sequence an erase.
        const std::size_t keep = unfinished_tail(std::string_view(held_).substr(at));
        text(std::string_view(held_).substr(at, held_.size() - at - keep));
        at = held_.size() - keep;
        break;
      }
      text(std::string_view(held_).substr(at, start - at));
      const std::size_t end = held_.find("\x1b\\", start);
      if (end == std::string::npos) {
        at = start;
        break;
      }
      const std::string_view command = std::string_view(held_).substr(start + 2, end - start - 2);
      if (start == kitty) kitty_command(command.substr(1));
      else sixel_image(command);
      at = end + 2;
    }
    held_.erase(0, at);
  }

  // Lines pushed off the top stay in a scrollback, with their pictures, and
  // a window that grows taller takes them back, as xterm does.
  void keep_scrollback() {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.sb_pushline = &pushed;
      c.sb_popline = &popped;
      return c;
    }();
    screen_.set_callbacks(&callbacks, this);
    keeps_scrollback_ = true;
  }
  void resize(int rows, int columns) {
    rows_ = rows, columns_ = columns;
    screen_.resize(rows, columns);
  }
  // The cells of the screen where a Sixel picture shows pixels.
  std::set<std::pair<int, int>> sixel_cells() const {
    std::set<std::pair<int, int>> cells;
    for (const PlacedPicture& p : pictures_) {
      if (p.image != 0) continue;
      for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns; ++c) {
          const int row = p.row + r, column = p.column + c;
          const bool on_screen = row >= 0 && row < rows_ && column < columns_;
          if (on_screen && !p.erased[static_cast<std::size_t>(r * p.columns + c)]) cells.insert({row, column});
        }
      }
    }
    return cells;
  }

  const VtScreen& screen() const { return screen_; }
  // The Kitty pictures the terminal holds, by id.
  const std::set<std::uint32_t>& kept() const { return kept_; }
  const std::vector<PlacedPicture>& pictures() const { return pictures_; }
  // Lines pushed off the top so far.
  int scrolled() const { return scrolled_; }
  const std::map<std::uint32_t, KittyImagePixels>& kitty_images() const { return images_; }
  // Transmissions received, and the payload bytes (Base64) they carried.
  int kitty_transmissions() const { return transmissions_; }

 private:
  static int pushed(int columns, const VTermScreenCell* cells, void* self) {
    auto& s = *static_cast<PictureScreen*>(self);
    ++s.scrolled_;
    for (PlacedPicture& p : s.pictures_) --p.row;
    if (s.keeps_scrollback_) {
      s.scrollback_.emplace_back(cells, cells + columns);
    } else {
      std::erase_if(s.pictures_, [](const PlacedPicture& p) { return p.row + p.rows <= 0; });
    }
    return 1;
  }
  static int popped(int columns, VTermScreenCell* cells, void* self) {
    auto& s = *static_cast<PictureScreen*>(self);
    if (s.scrollback_.empty()) return 0;
    const std::vector<VTermScreenCell>& line = s.scrollback_.back();
    for (int x = 0; x < columns; ++x) {
      VTermScreenCell blank{};
      blank.width = 1;
      cells[x] = x < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(x)] : blank;
    }
    s.scrollback_.pop_back();
    --s.scrolled_;
    for (PlacedPicture& p : s.pictures_) ++p.row;
    return 1;
  }

  // The bytes at the end of `bytes` that may begin a command or an erase.
  static std::size_t unfinished_tail(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\x1b') return 1;
    const std::size_t csi = bytes.rfind("\x1b[");
    if (csi == std::string_view::npos) return 0;
    const std::size_t end = bytes.find_first_not_of("0123456789;?", csi + 2);
    return end == std::string_view::npos ? bytes.size() - csi : 0;
  }

  void text(std::string_view bytes) {
    if (drops_.feed(bytes)) {
      kept_.clear();
      std::erase_if(pictures_, [](const PlacedPicture& p) { return p.image != 0; });
    }
    // Up to each erase, then the erase on the pictures, then the erase.
    std::size_t at = 0;
    for (std::size_t csi = bytes.find("\x1b["); csi != std::string_view::npos; csi = bytes.find("\x1b[", csi + 2)) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", csi + 2);
      if (end == std::string_view::npos) break;
      if (bytes[end] != 'K' && bytes[end] != 'J' && bytes[end] != 'X') continue;
      screen_.feed(bytes.substr(at, csi - at));
      const std::string_view parameter = bytes.substr(csi + 2, end - csi - 2);
      erase_sixel(bytes[end], parameter.empty() ? 0 : std::atoi(std::string(parameter).c_str()));
      at = csi;
    }
    screen_.feed(bytes.substr(at));
  }

  // EL (K), ED (J) or ECH (X) with its parameter, from the cursor.
  void erase_sixel(char kind, int parameter) {
    const auto [row, column] = screen_.cursor();
    const auto erase = [&](int first_row, int last_row, int from, int to) {  // rows and columns inclusive
      for (PlacedPicture& p : pictures_) {
        if (p.image != 0) continue;
        for (int r = std::max(first_row, p.row); r <= std::min(last_row, p.row + p.rows - 1); ++r) {
          for (int c = std::max(from, p.column); c <= std::min(to, p.column + p.columns - 1); ++c) {
            p.erased[static_cast<std::size_t>((r - p.row) * p.columns + c - p.column)] = true;
          }
        }
      }
    };
    const int last = columns_ - 1;
    if (kind == 'X') return erase(row, row, column, std::min(last, column + std::max(parameter, 1) - 1));
    if (kind == 'K') {
      if (parameter == 0) erase(row, row, column, last);
      if (parameter == 1) erase(row, row, 0, column);
      if (parameter == 2) erase(row, row, 0, last);
      return;
    }
    if (parameter == 0) erase(row, row, column, last), erase(row + 1, rows_ - 1, 0, last);
    if (parameter == 1) erase(0, row - 1, 0, last), erase(row, row, 0, column);
    if (parameter == 2) erase(0, rows_ - 1, 0, last);
  }

  // The keys before the payload, `a=p,i=3,...`.
  static std::map<char, std::string> keys_of(std::string_view command) {
    std::map<char, std::string> keys;
    command = command.substr(0, command.find(';'));
    while (!command.empty()) {
      const std::size_t comma = command.find(',');
      const std::string_view pair = command.substr(0, comma);
      if (pair.size() >= 2 && pair[1] == '=') keys[pair[0]] = std::string(pair.substr(2));
      command = comma == std::string_view::npos ? std::string_view() : command.substr(comma + 1);
    }
    return keys;
  }
  static std::uint32_t number(const std::map<char, std::string>& keys, char key) {
    const auto found = keys.find(key);
    return found == keys.end() || found->second.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(found->second));
  }

  void kitty_command(std::string_view command) {
    const auto keys = keys_of(command);
    const std::size_t semicolon = command.find(';');
    const std::string_view payload = semicolon == std::string_view::npos ? "" : command.substr(semicolon + 1);
    if (sending_) {
      sending_->second.append(payload);
      if (number(keys, 'm') == 0) finish_transmission();
      return;
    }
    const std::string action = keys.contains('a') ? keys.at('a') : "t";
    const std::uint32_t image = number(keys, 'i');
    if ((action == "t" || action == "T") && image != 0) {
      std::erase_if(pictures_, [&](const PlacedPicture& p) { return p.image == image; });
      kept_.insert(image);
    }
    if (action == "t" || action == "T") {
      sending_.emplace(keys, std::string(payload));
      if (number(keys, 'm') == 0) finish_transmission();
    }
    if (action == "p" || action == "T") {
      if (!kept_.contains(image)) return;  // kitty answers ENOENT
      const auto [row, column] = screen_.cursor();
      const std::uint32_t placement = number(keys, 'p');
      std::erase_if(pictures_, [&](const PlacedPicture& p) { return p.image == image && p.placement == placement; });
      const long long z = keys.contains('z') ? std::stoll(keys.at('z')) : 0;
      pictures_.push_back({row, column, static_cast<int>(number(keys, 'r')), static_cast<int>(number(keys, 'c')),
                           image, placement, {}, z});
    } else if (action == "d") {
      kitty_delete(keys);
    }
  }

  void kitty_delete(const std::map<char, std::string>& keys) {
    const std::string what = keys.contains('d') ? keys.at('d') : "a";
    const bool range = what == "r" || what == "R";
    if (range && deletes_ == KittyDeletes::Kitty0265) return;  // dropped whole
    const std::uint32_t image = number(keys, 'i');
    const std::uint32_t placement = number(keys, 'p');
    const auto named = [&](std::uint32_t id) {
      if (what == "i" || what == "I") return id == image;
      return range && id >= number(keys, 'x') && id <= number(keys, 'y');
    };
    std::set<std::uint32_t> touched;
    std::erase_if(pictures_, [&](const PlacedPicture& p) {
      bool taken = what == "a" || what == "A";
      if (what == "i" || what == "I") taken = p.image == image && (placement == 0 || p.placement == placement);
      if (what == "z" || what == "Z") taken = p.image != 0 && keys.contains('z') && p.z == std::stoll(keys.at('z'));
      if (range) taken = p.image != 0 && named(p.image);
      if (taken) touched.insert(p.image);
      return taken;
    });
    if (what == "I") images_.erase(image);
    if (what == "A") images_.clear();
    if (!kitty_delete_frees_unplaced(what)) return;
    const auto unplaced = [&](std::uint32_t id) {
      return std::ranges::none_of(pictures_, [&](const PlacedPicture& p) { return p.image == id; });
    };
    std::erase_if(kept_, [&](std::uint32_t id) {
      if (!unplaced(id)) return false;
      return deletes_ == KittyDeletes::Kitty0265 || named(id) || touched.contains(id);
    });
  }

  void finish_transmission() {
    const auto& [keys, base64] = *sending_;
    ++transmissions_;
    KittyImagePixels pixels{static_cast<int>(number(keys, 's')), static_cast<int>(number(keys, 'v')), {}};
    const std::size_t size =
        std::size_t(pixels.width) * std::size_t(pixels.height) * (number(keys, 'f') == 24 ? 3 : 4);
    std::vector<std::uint8_t> data = base64_decoded(base64);
    if (number(keys, 'f') == 100) {
      if (auto picture = png_decoded(data)) {
        pixels = {static_cast<int>(picture->width), static_cast<int>(picture->height), std::move(picture->rgba)};
      }
    } else if (keys.contains('o') && keys.at('o') == "z") {
      pixels.bytes = inflated(data, size).value_or(std::vector<std::uint8_t>{});
    } else if (data.size() == size) {
      pixels.bytes = std::move(data);
    }
    images_[number(keys, 'i')] = std::move(pixels);
    sending_.reset();
  }

  // `P…q"1;1;width;height` then the sixels: a picture as tall as its
  // declared height, over the cells from the cursor.
  void sixel_image(std::string_view command) {
    const std::size_t q = command.find('q');
    if (q == std::string_view::npos || command.substr(q + 1, 1) != "\"") return;
    // Another string (a settings query, `P$q`) is no picture.
    if (command.substr(0, q).find_first_not_of("0123456789;") != std::string_view::npos) return;
    std::vector<int> values;
    std::string_view rest = command.substr(q + 2);
    for (int k = 0; k < 4; ++k) {
      const std::size_t stop = rest.find_first_not_of("0123456789");
      if (stop == 0) return;
      values.push_back(std::stoi(std::string(rest.substr(0, stop))));
      if (stop == std::string_view::npos || rest[stop] != ';') break;
      rest = rest.substr(stop + 1);
    }
    if (values.size() != 4) return;
    const auto [row, column] = screen_.cursor();
    const int rows = (values[3] + cell_height_ - 1) / cell_height_;
    const int columns = (values[2] + cell_width_ - 1) / cell_width_;
    pictures_.push_back({row, column, rows, columns, 0, 0, std::vector<bool>(static_cast<std::size_t>(rows * columns))});
    // xterm's Sixel scrolling: the screen scrolls until a line stays free
    // under the picture; the cursor ends on its last line, at its left.
    const int last = row + rows - 1;
    const int scroll = std::max(0, last - (rows_ - 2));
    std::string move = "\x1b[" + std::to_string(rows_) + ";1H" + std::string(static_cast<std::size_t>(scroll), '\n');
    screen_.feed(move + "\x1b[" + std::to_string(last - scroll + 1) + ";" + std::to_string(column + 1) + "H");
  }

  VtScreen screen_;
  int rows_;
  int columns_;
  int cell_width_;
  int cell_height_;
  std::string held_;
  std::vector<PlacedPicture> pictures_;
  std::map<std::uint32_t, KittyImagePixels> images_;
  std::optional<std::pair<std::map<char, std::string>, std::string>> sending_;  // a chunked transmission
  int transmissions_ = 0;
  std::set<std::uint32_t> kept_;
  KittyDeletes deletes_;
  KittyPictureDrops drops_;
  int scrolled_ = 0;
  bool keeps_scrollback_ = false;
  std::vector<std::vector<VTermScreenCell>> scrollback_;
};

}  // namespace vantok::test_support
