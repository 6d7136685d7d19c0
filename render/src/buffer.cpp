/*
 * Keeps the cells and raster fragments of the frame being drawn beside those of the previous
 * frame, and finds what differs between the two. A frame is drawn, compared through diff or
 * inline_rows, and then made the previous one by swap_frames. Clearing is lazy: written_ holds,
 * for each row, how many leading columns are valid, and the cells after them are stale until
 * settle_row blanks them, so comparing and swapping settle the rows first. Cells, slots and
 * anchors share one index, y * width + x, which is why a change of width discards them all.
 */
#include "vantok/render/buffer.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <new>

#include "vantok/render/log.hpp"

namespace vantok::render {
namespace {

constexpr log::Target kBufferLog{"render::buffer", "vantok_render::buffer"};

// Rounds up to a multiple of six, the height in pixels of a sixel band: 20 gives 25 / 6 * 6 = 24,
// while 18 stays 18.
std::size_t ceil6(std::size_t n) { return (n + 5) / 6 * 6; }

bool fragment_lists_equal(const std::vector<RasterFragment>* a, const std::vector<RasterFragment>* b) {
  // A null list counts as an empty one. The sizes must match before std::equal runs, as it is
  // given no end for b, and the zero test keeps null from being dereferenced.
  std::size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
  if (na != nb) return false;
  return na == 0 || std::equal(a->begin(), a->end(), b->begin());
}

// The pointer leads into the map's own list, so it holds only until that entry is erased.
const std::vector<RasterFragment>* anchors_at(const RasterLayer& layer, std::size_t index) {
  if (layer.anchors.empty()) return nullptr;
  auto it = layer.anchors.find(index);
  return it == layer.anchors.end() ? nullptr : &it->second;
}

// The colour a stack of fragments shows at one pixel: the topmost that
// yields one.
std::optional<Rgb> stacked_sample(const std::vector<RasterFragment>* list, std::uint32_t px, std::uint32_t py,
                                  CellPixelSize cell) {
  if (!list) return std::nullopt;
  // anchor_raster appends, so the last fragment lies on top and the walk runs backwards. A
  // fragment without a colour at this pixel lets the ones below show through.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if (auto c = it->sample(px, py, cell.width, cell.height)) return c;
  }
  return std::nullopt;
}

// `!(a == b)` with the cheap fields first, for the diff's inner loop.
bool cells_differ(const Cell& a, const Cell& b) {
  if (a.columns != b.columns || a.is_occupied != b.is_occupied || a.owner != b.owner) return true;
  return !(a.content.symbol == b.content.symbol) || !(a.content.style == b.content.style);
}

// ---- Cells as plain memory ------------------------------------------------
// Two cells whose meaningful bytes are equal are equal cells: a symbol word
// identifies a scalar or the very same shared text, and the other fields are
// plain values. The converse does not hold (an absent optional may keep any
// payload, two texts may be equal), so a difference falls back to
// `cells_differ`. Padding is masked out.

constexpr std::size_t kCellWords = sizeof(Cell) / 8;
// same_bits walks a cell as whole 64-bit words, so no bytes may be left over at its end.
static_assert(sizeof(Cell) % 8 == 0 && alignof(Cell) == 8);

constexpr void keep(std::array<std::uint64_t, kCellWords>& mask, std::size_t offset, std::size_t size) {
  // Byte b sits at bits 8 * (b % 8) of word b / 8, as a little-endian load places it. Offset 10
  // with size 2 sets bits 16 to 31 of word 1.
  for (std::size_t b = offset; b < offset + size; ++b) mask[b / 8] |= std::uint64_t{0xFF} << (8 * (b % 8));
}

constexpr std::array<std::uint64_t, kCellWords> make_cell_mask() {
  // Bytes not listed here are ignored by same_bits. A field added to Cell needs its own entry, and
  // one in cells_differ, or a change in it would go unnoticed.
  std::array<std::uint64_t, kCellWords> mask{};
  const std::size_t content = offsetof(Cell, content);
  keep(mask, content + offsetof(Stylized, symbol), sizeof(Symbol));
  // A style aligns to single bytes, so it has no padding.
  keep(mask, content + offsetof(Stylized, style), sizeof(Style));
  keep(mask, offsetof(Cell, is_occupied), sizeof(bool));
  keep(mask, offsetof(Cell, owner), sizeof(OwnerIndex));
  keep(mask, offsetof(Cell, columns), sizeof(std::uint16_t));
  return mask;
}
// The mask takes in every byte of a style. A member with wider alignment could bring padding into
// it, so the build stops here in that case.
static_assert(alignof(Style) == 1);

constexpr std::array<std::uint64_t, kCellWords> kCellMask = make_cell_mask();

// Whether `n` cells from `a` and `b` have equal meaningful bytes.
bool same_bits(const Cell* a, const Cell* b, std::size_t n) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  // Differences are gathered over all words and tested once at the end, with no early exit. The
  // memcpy loads read the cells as words without breaking the aliasing rules.
  std::uint64_t diff = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < kCellWords; ++k) {
      std::uint64_t wa, wb;
      std::memcpy(&wa, pa + (i * kCellWords + k) * 8, 8);
      std::memcpy(&wb, pb + (i * kCellWords + k) * 8, 8);
      diff |= (wa ^ wb) & kCellMask[k];
    }
  }
  return diff == 0;
}

bool cells_equal(const Cell& a, const Cell& b) { return same_bits(&a, &b, 1) || !cells_differ(a, b); }

// Plain values with every byte defined (absent parts zero), so that cells written
// with them compare equal as memory.
template <class T>
struct Canonical {
  alignas(T) unsigned char bytes[sizeof(T)] = {};
  Canonical() { new (bytes) T{}; }
  // Copies the whole representation, where an assignment could leave the old bytes of padding or
  // absent parts in place.
  void put(T& to) const { std::memcpy(static_cast<void*>(&to), bytes, sizeof(T)); }
};
const Canonical<Style> kPlainStyle;

// Writes a style as memory, the payload bytes of absent parts included.
void put_style(Style& to, const Style& from) { std::memcpy(static_cast<void*>(&to), &from, sizeof(Style)); }

// A blank is a space of one column that belongs to no wider glyph. Its columns value is 1, since 0
// marks the continuation cells that set_measured writes.
void put_blank(Cell& c) {
  c.content.symbol = Symbol::scalar(U' ');
  kPlainStyle.put(c.content.style);
  c.is_occupied = false;
  c.owner.reset();
  c.columns = 1;
}

void fill_blank(std::span<Cell> cells) {
  for (Cell& c : cells) put_blank(c);
}

}  // namespace

// ---- Raster layer ---------------------------------------------------------

bool RasterLayer::has_content() const {
  // Anchor lists are created with a fragment and erased once keep_raster_cells empties them, so a
  // key is enough to show content. Slots can be allocated and all empty, so they have to be
  // searched.
  if (!anchors.empty()) return true;
  return slots && std::any_of(slots->begin(), slots->end(), [](const auto& s) { return s.has_value(); });
}

void RasterLayer::clear() {
  slots.reset();
  anchors.clear();
  composition = false;
}

// Null covers three cases: no slots allocated, an index past the end and an empty slot. Callers
// need no check of their own.
const RasterFragment* RasterLayer::slot(std::size_t index) const {
  if (!slots || index >= slots->size() || !(*slots)[index]) return nullptr;
  return &*(*slots)[index];
}

// ---- Buffer ----------------------------------------------------------------

Buffer::Buffer(std::uint16_t width, std::uint16_t height)
    : cells_(std::size_t{width} * height), written_(height, width), width_(width), height_(height) {
  // The cells are blanked right here, so written_ starts at the full width for each row. resize
  // sets it to 0 instead and leaves the blanking to settle_row.
  fill_blank(cells_);
}

std::span<const Cell> Buffer::previous_cells() const {
  return previous_ ? std::span<const Cell>(*previous_) : std::span<const Cell>();
}

void Buffer::resize(std::uint16_t width, std::uint16_t height) {
  if (width == width_ && height == height_) return;
  log::info(kBufferLog, "buffer resize: {}x{} -> {}x{}", width_, height_, width, height);
  // Raster entries are keyed by cell index, which means another place once the width changes:
  // index 25 is column 5 of row 2 at width 10, but column 5 of row 1 at width 20.
  raster_.clear();
  width_ = width;
  height_ = height;
  // Made anew rather than grown: cells moved into a larger vector would
  // carry undefined padding, and rows would no longer compare as memory.
  cells_.clear();
  cells_.resize(std::size_t{width} * height);
  written_.assign(height, 0);
  // The old frame no longer lines up with the new grid index by index. Without it diff returns
  // nullopt until swap_frames has stored a frame again.
  drop_previous_frame();
  dirty_ = true;
}

// Raster data goes together with the text, so a cell overwritten later shows no fragment left from
// before. The index must lie inside the grid.
void Buffer::blank_cell(std::size_t index) {
  put_blank(cells_[index]);
  if (!raster_.anchors.empty()) raster_.anchors.erase(index);
  if (raster_.slots) (*raster_.slots)[index].reset();
}

// Works from any column of a glyph: a continuation cell leads to its owner, whose columns value
// gives the span. The end is clamped to the grid, and cells outside the caller's range may be
// blanked too.
void Buffer::erase_glyph_at(std::size_t index) {
  const Cell& cell = cells_[index];
  std::size_t owner = cell.owner ? *cell.owner : index;
  std::size_t span = std::max<std::size_t>(cells_[owner].columns, 1);
  std::size_t end = std::min(owner + span, cells_.size());
  for (std::size_t k = owner; k < end; ++k) blank_cell(k);
}

RenderResult<std::size_t> Buffer::set_slow(std::uint16_t x, std::uint16_t y, Stylized content, bool merge) {
  if (x >= width_ || y >= height_) return std::unexpected(OutOfBounds{{x, y}, size()});
  // The column is passed along with the tab width because the measure of a tab depends on where it
  // starts.
  const std::size_t w = content.width_at(metrics_.tab_width, metrics_.east_asian, x);
  return set_measured(x, y, std::move(content), w, merge);
}

// Blanks the stale tail of a row: with width 80 and written 30, columns 30 to 79 are filled. It is
// const so that diff and inline_rows can settle rows too, and a second call does nothing.
void Buffer::settle_row(std::uint16_t y) const {
  std::uint16_t& written = written_[y];
  if (written >= width_) return;
  fill_blank(std::span<Cell>(cells_).subspan(std::size_t{y} * width_ + written, width_ - written));
  written = width_;
}

void Buffer::settle_all_rows() const {
  for (std::uint16_t y = 0; y < height_; ++y) settle_row(y);
}

// Writes content whose width the caller has measured, and returns that width. A glyph that would
// cross the right edge is refused whole, before any cell changes, and zero width writes nothing.
// With merge set, the new style is laid over the one already there.
RenderResult<std::size_t> Buffer::set_measured(std::uint16_t x, std::uint16_t y, Stylized content, std::size_t w,
                                               bool merge) {
  if (x >= width_ || y >= height_ || std::size_t{x} + w > width_) return std::unexpected(OutOfBounds{{x, y}, size()});
  if (w == 0) return 0;
  // The steps below read the old style, owner and columns. In an unsettled row those could be left
  // over from an earlier frame.
  if (written_[y] < width_) settle_row(y);

  const std::size_t i = index_of(x, y);
  const bool has_raster = raster_.slots || !raster_.anchors.empty();
  const bool is_tab = content.symbol.is_scalar() && content.symbol.as_scalar() == U'\t';
  // The common case: one column over a one-column glyph, nothing to erase.
  if (Cell& plain = cells_[i]; w == 1 && !is_tab && !has_raster && !plain.is_occupied && plain.columns <= 1) {
    if (merge) content.style = content.style.merged_over(plain.content.style);
    put_cell(plain, std::move(content.symbol), content.style, 1);
    dirty_ = true;
    return w;
  }

  const Cell& at = cells_[i];
  // Copied before the loop, since erasing resets the style that merge still needs. For a
  // continuation cell it comes from the glyph's first cell.
  const Style old_style = cells_[at.owner ? *at.owner : i].content.style;
  // Only glyphs wider than one column need erasing as a whole; every cell
  // under the new glyph is overwritten below anyway.
  for (std::size_t k = i; k < i + w; ++k) {
    const Cell& old = cells_[k];
    // Overwriting half of a wide glyph removes the other half as well. With a two-column glyph at
    // 4 and 5, a write at 5 finds owner 4 and blanks both, so column 4 is left as a space.
    if (old.is_occupied || old.columns > 1) {
      erase_glyph_at(k);
    } else if (has_raster) {
      blank_cell(k);
    }
  }
  if (merge) content.style = content.style.merged_over(old_style);

  if (is_tab) {
    // A tab becomes w separate one-column spaces with no owner, so a later write over one of them
    // leaves the others alone.
    for (std::size_t k = i; k < i + w; ++k) put_cell(cells_[k], Symbol::scalar(U' '), content.style, 1);
  } else {
    const Style style = content.style;
    put_cell(cells_[i], std::move(content.symbol), style, static_cast<std::uint16_t>(w));
    for (std::size_t k = i + 1; k < i + w; ++k) {
      // The first cell carries the full width and the others 0, so the columns of a row still add
      // up. A two-column glyph at index 4 gives columns 2 at 4, and columns 0 with owner 4 at 5.
      Cell& cont = cells_[k];
      cont.content.symbol = Symbol::empty();
      put_style(cont.content.style, style);
      cont.is_occupied = true;
      cont.owner = static_cast<std::uint32_t>(i);
      cont.columns = 0;
    }
  }
  dirty_ = true;
  return w;
}

RenderResult<void> Buffer::set_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment) {
  if (x >= width_ || y >= height_) return std::unexpected(OutOfBounds{{x, y}, size()});
  // The fragment's own place in its grid is checked too; that error reports the grid's coordinates
  // and size, not the buffer's.
  if (fragment.column >= fragment.grid_columns || fragment.row >= fragment.grid_rows) {
    return std::unexpected(OutOfBounds{{fragment.column, fragment.row}, {fragment.grid_columns, fragment.grid_rows}});
  }
  const Color bg = Color::rgb(fragment.background);
  Style style{ColorPair{bg, bg}, Attributes{}};
  // The blank is written before the fragment is stored, because set_measured empties the slots of
  // cells it writes over. Text and background both take the fragment's background colour.
  if (auto r = set(x, y, Stylized{Symbol::scalar(U' '), style}, false); !r) return std::unexpected(r.error());
  // Slots are allocated at the first raster cell, one for each cell of the grid, so frames without
  // pictures pay nothing for them.
  if (!raster_.slots) raster_.slots.emplace(cells_.size());
  (*raster_.slots)[index_of(x, y)] = std::move(fragment);
  return {};
}

RenderResult<void> Buffer::anchor_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment) {
  if (x >= width_ || y >= height_) return std::unexpected(OutOfBounds{{x, y}, size()});
  if (fragment.column >= fragment.grid_columns || fragment.row >= fragment.grid_rows) {
    return std::unexpected(OutOfBounds{{fragment.column, fragment.row}, {fragment.grid_columns, fragment.grid_rows}});
  }
  // Unlike set_raster this leaves the cell's text as it is and may stack several fragments. Later
  // calls lie on top, and writing text here afterwards through set_measured removes them.
  raster_.anchors[index_of(x, y)].push_back(std::move(fragment));
  dirty_ = true;
  return {};
}

const RasterFragment* Buffer::raster_at(std::uint16_t x, std::uint16_t y) const {
  if (x >= width_ || y >= height_) return nullptr;
  return raster_.slot(index_of(x, y));
}

const RasterFragment* Buffer::previous_raster_at(std::uint16_t x, std::uint16_t y) const {
  if (x >= width_ || y >= height_) return nullptr;
  return previous_raster_.slot(index_of(x, y));
}

// Slots come first in cell order, then anchors by cell and from bottom to top, so one position can
// occur several times. The pointers lead into the current layer and end with its next change.
std::vector<std::pair<Position, const RasterFragment*>> Buffer::raster_fragments() const {
  std::vector<std::pair<Position, const RasterFragment*>> out;
  auto position = [&](std::size_t i) {
    return Position{static_cast<std::uint16_t>(i % width_), static_cast<std::uint16_t>(i / width_)};
  };
  if (raster_.slots) {
    for (std::size_t i = 0; i < raster_.slots->size(); ++i) {
      if ((*raster_.slots)[i]) out.emplace_back(position(i), &*(*raster_.slots)[i]);
    }
  }
  for (const auto& [i, list] : raster_.anchors) {
    for (const auto& f : list) out.emplace_back(position(i), &f);
  }
  return out;
}

bool Buffer::sixel_band_overflow(std::uint16_t cell_pixel_height, std::uint16_t lines_below) const {
  const std::size_t h = cell_pixel_height;
  // Lines kept free below are taken off first, and more of them than the buffer has rows leaves 0
  // instead of wrapping.
  const std::size_t rows = height_ - std::min(height_, lines_below);
  auto fits = [&](std::size_t r) {
    if (r >= rows) return false;
    // A fragment may be sent in an image starting up to five rows higher, so that whole bands end
    // within the usable rows. With 20-pixel cells, 10 rows and r = 9, k = 0 needs 24 of 20 pixels
    // and k = 1 needs 42 of 40, but k = 2 needs 60 of 60 and fits. Looking past k = 5 is
    // pointless, as six rows are a multiple of six pixels at any cell height.
    for (std::size_t k = 0; k <= std::min<std::size_t>(r, 5); ++k) {
      if (ceil6(h * (k + 1)) <= h * (rows - r + k)) return true;
    }
    return false;
  };
  for (const auto& [pos, fragment] : raster_fragments()) {
    if (!fits(pos.y)) return true;
  }
  return false;
}

void Buffer::mark_raster_composition() {
  raster_.composition = true;
  dirty_ = true;
}

void Buffer::keep_raster_cells(std::uint64_t most) {
  // A picture is shown whole or not at all (its upload covers its whole
  // grid): the first ones whose grids fit, in the frame's order.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint16_t, std::uint16_t>, bool> shown;
  std::uint64_t kept = 0;
  const auto keeps = [&](const RasterFragment& f) {
    const auto [at, first] =
        shown.try_emplace({f.raster.identity(), f.raster.version(), f.grid_columns, f.grid_rows}, false);
    // The grid is counted at the picture's first fragment and the verdict is remembered, so its
    // other fragments are kept or dropped alike.
    if (first) {
      const std::uint64_t cells = std::uint64_t{f.grid_columns} * f.grid_rows;
      // kept never exceeds most, so the subtraction cannot wrap. With most = 100, grids of 60, 50
      // and 40 cells give kept, dropped and kept: a refused picture does not stop a smaller one
      // after it.
      at->second = cells <= most - kept;
      if (at->second) kept += cells;
    }
    return at->second;
  };
  if (raster_.slots) {
    for (auto& slot : *raster_.slots) {
      if (slot && !keeps(*slot)) slot.reset();
    }
  }
  for (auto it = raster_.anchors.begin(); it != raster_.anchors.end();) {
    std::erase_if(it->second, [&](const RasterFragment& f) { return !keeps(f); });
    // Emptied lists leave the map, since has_content takes any key as content. erase returns the
    // next entry, which keeps the loop valid.
    it = it->second.empty() ? raster_.anchors.erase(it) : std::next(it);
  }
}

std::uint64_t raster_frame_cells(std::uint16_t cell_pixel_width, std::uint16_t cell_pixel_height) {
  // At least 1, so that a cell size of zero does not divide by zero. Cells of 10 x 20 pixels make
  // the pixel bound kMaxRasterFramePixels / 200 cells.
  const std::uint64_t cell = std::max<std::uint64_t>(std::uint64_t{cell_pixel_width} * cell_pixel_height, 1);
  return std::min(kMaxRasterFrameCells, kMaxRasterFramePixels / cell);
}

std::expected<void, IoError> check_native_raster_limits(const Buffer& buffer, std::uint16_t column_origin,
                                                        std::uint16_t row_origin, std::uint16_t cell_pixel_width,
                                                        std::uint16_t cell_pixel_height) {
  const RasterLayer& layer = buffer.raster_layer();
  std::uint64_t cells = 0;
  if (layer.slots) {
    cells = static_cast<std::uint64_t>(
        std::count_if(layer.slots->begin(), layer.slots->end(), [](const auto& s) { return s.has_value(); }));
  }
  // Each stacked fragment counts, so one cell can add more than one to the total.
  for (const auto& [index, list] : layer.anchors) cells += list.size();
  const std::uint64_t pixels = cells * cell_pixel_width * cell_pixel_height;
  // Summed in 32 bits: 65000 + 600 is 65600, which 16 bits would wrap to 64 and so let through.
  const bool coordinates_valid = std::uint32_t{column_origin} + buffer.width() <= 65535 &&
                                 std::uint32_t{row_origin} + buffer.height() <= 65535;
  if (pixels <= kMaxRasterPixels && cells <= kMaxRasterFrameCells && coordinates_valid) return {};
  return std::unexpected(IoError(
      IoError::Kind::Unsupported,
      fmt::format("native raster frame exceeds resource or coordinate limits: {} cells (limit {}), {} physical "
                  "pixels (limit {}), cell pixels {}x{}, coordinates valid: {}",
                  cells, kMaxRasterFrameCells, pixels, kMaxRasterPixels, cell_pixel_width, cell_pixel_height,
                  coordinates_valid)));
}

void Buffer::set_text_metrics(std::size_t tab_width, bool cjk) {
  if (tab_width == metrics_.tab_width && cjk == metrics_.east_asian) return;
  metrics_ = {tab_width, cjk};
  // Widths already stored in the cells were measured with the old metrics, so both frames go.
  // reset clears dirty_, which is why the flag is set after it.
  reset();
  dirty_ = true;
}

void Buffer::swap_frames() {
  // The frame is about to be compared as a whole, and written_ describes only cells_, so stale
  // tails must be blanked before the swap.
  settle_all_rows();
  if (!previous_) previous_.emplace(cells_.size());
  std::swap(cells_, *previous_);
  // The new frame starts blank; its rows are blanked as they are drawn.
  written_.assign(height_, 0);

  RasterLayer old_previous = std::move(previous_raster_);
  previous_raster_ = std::move(raster_);
  // A moved-from optional stays engaged, so without this the layer would seem to have slots, but
  // with no room behind them.
  raster_ = RasterLayer{};
  if (old_previous.slots) {
    // The slots of the frame before last are emptied and used again, which saves an allocation for
    // each picture frame.
    for (auto& s : *old_previous.slots) s.reset();
    raster_.slots = std::move(old_previous.slots);
  }
  dirty_ = false;
}

void Buffer::reset() {
  clear();
  drop_previous_frame();
}

void Buffer::clear() {
  raster_.anchors.clear();
  if (raster_.slots) {
    for (auto& s : *raster_.slots) s.reset();
  }
  raster_.composition = false;
  // The cells keep their old contents; zero only declares them stale. The previous frame stays, so
  // the next diff still compares against it.
  written_.assign(height_, 0);
  dirty_ = false;
}

void Buffer::clear_from_row(std::uint16_t row) {
  // A row past the end is clamped to the height, so nothing is cleared then. Both raster stores
  // are ordered by cell index, so all from s onwards belongs to the cleared rows.
  const std::size_t s = std::size_t{width_} * std::min(row, height_);
  raster_.anchors.erase(raster_.anchors.lower_bound(s), raster_.anchors.end());
  for (std::uint16_t y = std::min(row, height_); y < height_; ++y) written_[y] = 0;
  if (raster_.slots) {
    for (std::size_t i = s; i < raster_.slots->size(); ++i) (*raster_.slots)[i].reset();
  }
}

void Buffer::drop_previous_frame() {
  previous_.reset();
  previous_raster_.clear();
}

// ---- Change iteration ------------------------------------------------------

bool Buffer::cell_changed(std::size_t index) const { return !cells_equal(cells_[index], (*previous_)[index]); }

// start must be the index of a row's first cell, a previous frame must exist, and the row must be
// settled.
bool Buffer::row_cells_unchanged(std::size_t start) const {
  const Cell* now = cells_.data() + start;
  const Cell* before = previous_->data() + start;
  // Padding is rarely what differs, so the plain compare decides most rows.
  return std::memcmp(static_cast<const void*>(now), static_cast<const void*>(before), sizeof(Cell) * width_) == 0 ||
         same_bits(now, before, width_);
}

bool Buffer::raster_changed(std::size_t index, std::optional<CellPixelSize> cell_pixels) const {
  const RasterFragment* a = raster_.slot(index);
  const RasterFragment* b = previous_raster_.slot(index);
  if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b))) return true;

  // Continuation cells are skipped by the iterator, so anchors under any column of a wide glyph
  // have to be reported at its first cell.
  const std::size_t span = std::max<std::size_t>(cells_[index].columns, 1);
  const std::size_t end = std::min(index + span, cells_.size());
  for (std::size_t k = index; k < end; ++k) {
    const auto* now = anchors_at(raster_, k);
    const auto* before = anchors_at(previous_raster_, k);
    if (fragment_lists_equal(now, before)) continue;
    // Without a cell size, different lists count as a change. With one, the visible pixels decide,
    // so a fragment hidden under another can come or go unnoticed.
    if (!cell_pixels) return true;
    for (std::uint32_t py = 0; py < cell_pixels->height; ++py) {
      for (std::uint32_t px = 0; px < cell_pixels->width; ++px) {
        if (stacked_sample(now, px, py, *cell_pixels) != stacked_sample(before, px, py, *cell_pixels)) return true;
      }
    }
  }
  return false;
}

std::optional<Changes> Buffer::diff() const {
  if (!previous_) return std::nullopt;
  // The result points at this buffer and reads its cells while being walked, so it must be used
  // before the next write or swap.
  settle_all_rows();
  return Changes(ChangeScan{this, false, std::nullopt});
}

std::optional<Changes> Buffer::diff_with_raster(std::optional<CellPixelSize> cell_pixels) const {
  if (!previous_) return std::nullopt;
  settle_all_rows();
  // Either frame having raster data is enough, since a picture that has gone is a change too.
  // Allocated but empty slots also count, which merely costs the row skip.
  const bool with_raster = raster_.slots || !raster_.anchors.empty() || previous_raster_.slots ||
                           !previous_raster_.anchors.empty();
  return Changes(ChangeScan{this, with_raster, cell_pixels});
}

Changes::iterator Changes::end() const { return iterator(scan_, scan_.buffer->cells_.size()); }

CellChange Changes::iterator::operator*() const {
  const Buffer& b = *scan_.buffer;
  return {Position{static_cast<std::uint16_t>(index_ % b.width_), static_cast<std::uint16_t>(index_ / b.width_)},
          &b.cells_[index_]};
}

void Changes::iterator::settle() {
  const Buffer& b = *scan_.buffer;
  const std::size_t n = b.cells_.size();
  // Moves to the next changed cell, starting with the current one, or to the cell count, which is
  // what end() holds. Rows are skipped only without raster, because raster changes do not show in
  // the cells' bytes.
  for (; index_ < n; ++index_) {
    // Whole rows that are the same memory in both frames are skipped.
    if (!scan_.with_raster && index_ % b.width_ == 0) {
      while (index_ < n && b.row_cells_unchanged(index_)) index_ += b.width_;
      if (index_ >= n) return;
    }
    // The first cell of a glyph stands for its continuation cells, so a wide glyph is reported
    // once.
    if (b.cells_[index_].is_occupied) continue;
    if (b.cell_changed(index_)) return;
    if (scan_.with_raster && b.raster_changed(index_, scan_.cell_pixels)) return;
  }
}

bool Buffer::row_unchanged(std::uint16_t y) const {
  const std::size_t start = std::size_t{y} * width_, end = start + width_;
  // Differing bytes do not prove differing cells, so each pair is compared by value before the row
  // counts as changed.
  if (!row_cells_unchanged(start) &&
      !std::equal(cells_.begin() + static_cast<std::ptrdiff_t>(start), cells_.begin() + static_cast<std::ptrdiff_t>(end),
                  previous_->begin() + static_cast<std::ptrdiff_t>(start), cells_equal)) {
    return false;
  }
  for (std::size_t i = start; i < end; ++i) {
    const RasterFragment* a = raster_.slot(i);
    const RasterFragment* b = previous_raster_.slot(i);
    if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b))) return false;
  }
  auto range = [&](const RasterLayer& layer) {
    return std::make_pair(layer.anchors.lower_bound(start), layer.anchors.lower_bound(end));
  };
  auto [a0, a1] = range(raster_);
  auto [b0, b1] = range(previous_raster_);
  // Compares keys and lists and also the number of entries. This is stricter than raster_changed
  // with a cell size: different fragments count even if they look the same.
  return std::equal(a0, a1, b0, b1);
}

std::vector<InlineRow> Buffer::inline_rows() const {
  settle_all_rows();
  std::vector<InlineRow> rows;
  rows.reserve(height_);
  auto content_width = [](std::span<const Cell> cells) {
    std::size_t w = 0;
    for (const Cell& c : cells) {
      // A glyph's width is held by its first cell alone: a two-column glyph and three blanks give
      // 2 + 0 + 3 = 5.
      if (!c.is_occupied) w += c.columns;
    }
    return w;
  };
  for (std::uint16_t y = 0; y < height_; ++y) {
    std::span<const Cell> row(cells_.data() + std::size_t{y} * width_, width_);
    if (!previous_) {
      // With nothing to compare against, each row counts as changed and its earlier width is 0.
      // The spans point into cells_, so they end with the next write or swap.
      rows.push_back({y, true, row, content_width(row), 0});
      continue;
    }
    std::span<const Cell> before(previous_->data() + std::size_t{y} * width_, width_);
    if (row_unchanged(y)) {
      rows.push_back({y, false, {}, content_width(row), content_width(before)});
    } else {
      rows.push_back({y, true, row, content_width(row), content_width(before)});
    }
  }
  return rows;
}

}  // namespace vantok::render
