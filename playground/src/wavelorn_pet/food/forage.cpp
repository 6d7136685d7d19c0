/*
 * Picks the food nearest to a point on the screen, and writes the terminal commands that blank a
 * rounded chunk of text. The search takes the typed echo as the first candidate to beat, then
 * scans output rows outward from the origin. A Search object carries the best distance and
 * candidate between rows, which lets the scans stop early. Both the search and the bite read the
 * screen mirror without changing it, and turn their 1-based cells into its 0-based ones.
 */
#include "wavelorn_pet/food/forage.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "vantok/render/cell_output.hpp"

#include "common/white_space.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Indexed by the distance in rows from the centre, 0 to 3: a half width of 16 gives 33 columns,
// one of 7 gives 15.
constexpr std::array<std::uint16_t, 4> kBiteHalfWidth = {16, 14, 11, 7};

// Squared distance weighted by the cell's size: with 10 x 20 cells, two columns count as much as
// one row, 400 each. A size of 0 counts as 1.
std::uint64_t distance2(std::uint16_t c, std::uint16_t r, std::uint16_t oc, std::uint16_t orow, std::uint16_t cw,
                        std::uint16_t ch) {
  const std::uint64_t dx = std::uint64_t(c > oc ? c - oc : oc - c) * std::max<std::uint16_t>(cw, 1);
  const std::uint64_t dy = std::uint64_t(r > orow ? r - orow : orow - r) * std::max<std::uint16_t>(ch, 1);
  return dx * dx + dy * dy;  // at most (65535 * 65535)^2 * 2 < 2^64
}

class Search {
 public:
  Search(const overlay::ScreenMirror& mirror, std::uint16_t oc, std::uint16_t orow, std::uint16_t cw, std::uint16_t ch,
         const render::Rect& reach, OutputRows rows)
      : mirror_(mirror), oc_(oc), or_(orow), cw_(cw), ch_(ch), reach_(reach), rows_(rows) {}

  // Starts at the maximum so that the first food wins. A cell no nearer than this is passed over,
  // so on a tie the earlier find stays.
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  std::optional<ForageCandidate> found;

  std::uint64_t distance(std::uint16_t c, std::uint16_t r) const { return distance2(c, r, oc_, or_, cw_, ch_); }

  // True when the cell became the best candidate.
  bool probe_forage_cell(std::uint16_t c, std::uint16_t r) {
    if (distance(c, r) >= best) return false;
    auto cell = mirror_.cell(static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 1));
    // A continuation cell is the second half of a wide character, so the probe steps back to the
    // lead cell, whose text and column count.
    if (cell && cell->continuation && c > 1) {
      --c;
      cell = mirror_.cell(static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 1));
    }
    // Stepping back can leave the reach: with reach_.x at 10 the first column is 11, and a
    // character starting at 10 is refused.
    if (!cell || c <= reach_.x || trim_white_space(cell->text).empty()) return false;
    best = distance(c, r);
    // The row mark becomes an inclusive range: first 4 and end 10 give low 5 and high 10.
    found = ForageCandidate{c, r, 1, 0, static_cast<std::uint16_t>(rows_.first + 1), rows_.end};
    return true;
  }

  // False when this row and those beyond it cannot win.
  bool scan_forage_row(std::uint16_t r, std::uint16_t c0, std::uint16_t first_col, std::uint16_t last_col) {
    if (distance(c0, r) >= best) return false;
    // Distance grows away from c0 on either side, so the first hit ends that side.
    for (std::uint32_t c = c0; c >= first_col; --c) {
      if (probe_forage_cell(static_cast<std::uint16_t>(c), r)) break;
    }
    for (std::uint32_t c = c0 + 1u; c <= last_col; ++c) {
      if (probe_forage_cell(static_cast<std::uint16_t>(c), r)) break;
    }
    // At distance 0 nothing can be nearer, so the caller stops too.
    return best != 0;
  }

 private:
  const overlay::ScreenMirror& mirror_;
  std::uint16_t oc_, or_, cw_, ch_;
  render::Rect reach_;
  OutputRows rows_;
};

}  // namespace

std::optional<ForageCandidate> find_forage_target(const overlay::ScreenMirror& mirror, std::optional<OutputRows> rows,
                                                  const TypedEchoLocation& typed, std::uint16_t origin_col,
                                                  std::uint16_t origin_row, std::uint16_t cell_w,
                                                  std::uint16_t cell_h, const render::Rect& reach) {
  Search search(mirror, origin_col, origin_row, cell_w, cell_h, reach, rows.value_or(OutputRows{}));
  if (typed.tag == TypedEchoLocation::kFound && typed.col > reach.x && typed.col <= reach.x + reach.width &&
      typed.row > reach.y && typed.row <= reach.y + reach.height) {
    std::uint16_t measured = typed.col;
    const auto cell = mirror.cell(static_cast<std::uint16_t>(typed.row - 1), static_cast<std::uint16_t>(typed.col - 1));
    // A wide character left of the origin is measured from its nearer half: one at 10 seen from 20
    // is 9 columns away, yet the candidate keeps column 10.
    if (cell && cell->wide && typed.col < origin_col) ++measured;
    search.best = search.distance(measured, typed.row);
    search.found = ForageCandidate{typed.col, typed.row, 2, typed.count, 0, 0};
  }
  if (!rows || reach.width == 0) return search.found;
  const std::uint32_t first_col = reach.x + 1u;
  const std::uint32_t last_col = std::uint32_t{reach.x} + reach.width;
  // Both marks sit just before their first row: output first 4 and end 20 with reach y 6 and
  // height 5 leave rows 7 to 11.
  const std::uint32_t first_row = std::max(rows->first, reach.y) + 1u;
  const std::uint32_t last_row = std::min<std::uint32_t>(rows->end, std::uint32_t{reach.y} + reach.height);
  if (first_row > last_row) return search.found;
  // The origin may lie outside the area; the scan then starts from the nearest cell inside it.
  const auto c0 = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(origin_col, first_col, last_col));
  const auto r0 = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(origin_row, first_row, last_row));
  for (std::uint32_t r = r0; r >= first_row; --r) {
    if (!search.scan_forage_row(static_cast<std::uint16_t>(r), c0, static_cast<std::uint16_t>(first_col),
                                static_cast<std::uint16_t>(last_col))) {
      break;
    }
  }
  for (std::uint32_t r = r0 + 1u; r <= last_row; ++r) {
    if (!search.scan_forage_row(static_cast<std::uint16_t>(r), c0, static_cast<std::uint16_t>(first_col),
                                static_cast<std::uint16_t>(last_col))) {
      break;
    }
  }
  return search.found;
}

void write_bite(const overlay::ScreenMirror& screen, std::uint16_t center_col, std::uint16_t center_row,
                std::uint16_t first_row, std::uint16_t last_row, std::uint16_t first_col, std::uint16_t last_col,
                std::string& out, std::vector<ErasedSpan>* erased) {
  const std::uint16_t cols = screen.columns();
  const std::uint16_t rows = screen.rows();
  if (center_col < 1 || center_col > cols || center_row < 1 || center_row > rows) return;
  // Signed, since the centre may be close to an edge: centre column 10 with half width 16 gives
  // -6, which is cut to 1.
  const int top = std::max({center_row - 3, int{first_row}, 1});
  const int bottom = std::min({center_row + 3, int{last_row}, int{rows}});
  for (int r = top; r <= bottom; ++r) {
    const int h = kBiteHalfWidth[static_cast<std::size_t>(r > center_row ? r - center_row : center_row - r)];
    int left = std::max({center_col - h, 0, int{first_col}, 1});
    int right = std::min({center_col + h, int{cols}, int{last_col}});
    if (left > right) continue;
    const auto at = [&](int c) {
      return screen.cell(static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 1));
    };
    // A bound that splits a wide character moves out by one cell so that both halves go, even past
    // first_col or last_col.
    if (const auto cell = at(left); cell && cell->continuation && left > 1) --left;
    if (const auto cell = at(right); cell && cell->wide && right < cols) ++right;
    // Terminals may fill erased cells with the current background, so the default is restored
    // before the erase.
    out += render::command::DEFAULT_BACKGROUND;
    render::command::move_to(out, static_cast<std::uint16_t>(left - 1), static_cast<std::uint16_t>(r - 1));
    render::command::erase_characters(out, static_cast<std::uint16_t>(right - left + 1));
    if (erased != nullptr) {
      erased->push_back({static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(r),
                         static_cast<std::uint16_t>(right - left + 1)});
    }
  }
}

}  // namespace vantok::playground::wavelorn_pet
