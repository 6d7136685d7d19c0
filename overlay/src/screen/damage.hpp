#pragma once
// The cells a feed may have changed on the terminal: a span of columns per
// row, or the whole screen where the model cannot say (a scroll of the whole
// screen, a screen switch, a sequence it does not model). A cell written
// with what it held already counts: the terminal wrote over whatever was
// drawn there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantok/render/geometry.hpp"

namespace vantok::overlay::screen {

class Damage {
 public:
  // Nothing damaged, on a screen of `rows` rows.
  void reset(std::size_t rows) {
    spans_.assign(rows, Span{});
    all_ = false;
  }
  // Columns [from, to) of row y, widened by one on each side: a wide
  // character cut at either end loses its other half.
  void mark(std::size_t y, std::size_t from, std::size_t to) {
    if (all_ || y >= spans_.size()) return;
    Span& s = spans_[y];
    from = from > 0 ? from - 1 : 0;
    ++to;
    if (s.from >= s.to) {
      s = {from, to};
    } else {
      s.from = std::min(s.from, from);
      s.to = std::max(s.to, to);
    }
  }
  void mark_rows(std::size_t from, std::size_t to) {
    if (from == 0 && to >= spans_.size()) all_ = true;
    for (std::size_t y = from; y < to && !all_; ++y) mark(y, 0, kWholeRow);
  }
  void mark_all() { all_ = true; }

  bool touches(render::Rect area) const {
    if (all_) return true;
    for (std::size_t y = area.y; y < area.bottom() && y < spans_.size(); ++y) {
      const Span& s = spans_[y];
      if (s.from < s.to && s.from < area.right() && area.x < s.to) return true;
    }
    return false;
  }

  static constexpr std::size_t kWholeRow = SIZE_MAX - 1;

 private:
  struct Span {
    std::size_t from = 0;
    std::size_t to = 0;  // exclusive; empty when not past from
  };
  std::vector<Span> spans_;
  bool all_ = false;
};

}  // namespace vantok::overlay::screen
