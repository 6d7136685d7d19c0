#include "vantok/render/sixel_presenter.hpp"

#include <algorithm>

#include "vantok/render/cell_math.hpp"

namespace vantok::render {
namespace {

constexpr std::uint64_t kMaxFrameBytes = 33'554'432;

constexpr char kCompositionMessage[] = "Sixel raster output does not support this visual composition";
constexpr char kUnsupportedMessage[] = "Sixel support is unknown or unavailable";
constexpr char kInlineMessage[] =
    "inline Sixel requires verified EL 2 graphics erasure and graphics following text scrolling";
constexpr char kVerifiedMessage[] =
    "graphics erase, palette, and non-scrolling behavior have not been verified";
constexpr char kTooShortMessage[] =
    "fullscreen viewport is too short to position a complete Sixel band without scrolling";
constexpr char kCellPixelsMessage[] =
    "native Sixel requires RasterCapabilities.cell_pixels: set Some(CellPixels { width, height }) explicitly or "
    "call CellPixels::probe before starting input";

// Lines the last Sixel band can reach below a picture, and at least one: a
// picture that ends on the screen's last line makes a terminal that scrolls
// for Sixel (xterm) scroll the screen. Inline frames add them below their
// content; a full screen keeps its last ones free of pictures.
std::uint16_t padding_lines(std::uint16_t cell_height) {
  const unsigned rest = (6 - cell_height % 6) % 6;
  return static_cast<std::uint16_t>(std::max(1u, (rest + cell_height - 1) / cell_height));
}

// The rows of a full screen a picture's bands may cover.
std::uint16_t band_rows(std::uint16_t buffer_height, std::uint16_t cell_height) {
  return static_cast<std::uint16_t>(buffer_height - std::min(buffer_height, padding_lines(cell_height)));
}

// The smallest number of rows above `row` an image can start so that all of
// its bands end inside the first `rows` rows; absent when none fits.
std::optional<std::uint16_t> band_lift(std::uint16_t row, std::uint16_t rows, std::uint16_t cell_height) {
  if (row >= rows) return std::nullopt;
  const std::uint64_t h = cell_height;
  for (std::uint64_t k = 0; k <= std::min<std::uint64_t>(row, 5); ++k) {
    const std::uint64_t bands_end = ((k + 1) * h + 5) / 6 * 6;
    if (bands_end <= (std::uint64_t{rows} - row + k) * h) return static_cast<std::uint16_t>(k);
  }
  return std::nullopt;
}

// The cell pixels that a frame with raster content may use.
std::expected<CellPixels, IoError> checked_cell_pixels(const RasterCapabilities& caps) {
  if (!caps.cell_pixels) return std::unexpected(IoError::unsupported(kCellPixelsMessage));
  return CellPixels::create(caps.cell_pixels->width, caps.cell_pixels->height);
}

// Encodes a frame's tiles into its plan, within the frame's byte bound.
struct SixelTileEncoder {
  SixelTileCache& cache;
  SixelPlan& plan;
  std::uint16_t buffer_height;
  bool inline_mode;
  std::uint64_t total = 0;

  std::expected<void, IoError> add(std::uint16_t column, std::uint16_t row, const RasterFragment& fragment,
                                   std::optional<Rgb> fill) {
    const std::optional<std::uint16_t> fit =
        inline_mode ? std::optional<std::uint16_t>(0)
                    : band_lift(row, band_rows(buffer_height, plan.cell_height), plan.cell_height);
    if (!fit) return std::unexpected(IoError::unsupported(kTooShortMessage));
    const std::uint16_t lift = *fit;
    auto bytes = encode_sixel_tile(cache, fragment, plan.cell_width, plan.cell_height,
                                   static_cast<std::uint16_t>(lift * plan.cell_height), fill);
    if (!bytes) return std::unexpected(bytes.error());
    return push(column, static_cast<std::uint16_t>(row - lift), std::move(*bytes));
  }

  std::expected<void, IoError> push(std::uint16_t column, std::uint16_t row, SharedBytes bytes) {
    total = saturating_add(total, bytes->size());
    if (total > kMaxFrameBytes) return std::unexpected(IoError::unsupported("encoded raster frame exceeds 32 MiB"));
    plan.tiles.push_back({column, row, std::move(bytes)});
    return {};
  }
};

// Whether `next` is the cell of `first`'s picture `dx` columns and `dy` rows
// on from it.
bool continues_picture(const RasterFragment& first, const RasterFragment& next, std::uint16_t dx, std::uint16_t dy) {
  return next.column == first.column + dx && next.row == first.row + dy &&
         RasterPlacement::of(next) == RasterPlacement::of(first);
}

// Every raster-layer cell of an inline frame, each picture in as few images
// as fit. xterm redraws only its newest 16 images (on a resize, or when the
// window is uncovered): a picture sent a cell at a time keeps only its last
// 16 cells there, and a committed one loses the rest for good.
std::expected<void, IoError> encode_sixel_blocks(SixelTileEncoder& encoder, const Buffer& buffer) {
  SixelPlan& plan = encoder.plan;
  SixelTileCache& cache = encoder.cache;
  std::vector<std::int32_t> at(buffer.cells().size(), -1);
  for (std::size_t i = 0; i < plan.current.size(); ++i) {
    at[buffer.index_of(plan.current[i].column, plan.current[i].row)] = static_cast<std::int32_t>(i);
  }
  std::vector<bool> taken(plan.current.size(), false);
  const auto cell_at = [&](std::uint32_t column, std::uint32_t row) -> const SixelCellFragment* {
    if (column >= buffer.width() || row >= buffer.height()) return nullptr;
    const std::int32_t k = at[buffer.index_of(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row))];
    return k < 0 || taken[static_cast<std::size_t>(k)] ? nullptr : &plan.current[static_cast<std::size_t>(k)];
  };
  const auto continued = [&](const SixelCellFragment& first, std::uint16_t dx, std::uint16_t dy) {
    const SixelCellFragment* next = cell_at(std::uint32_t{first.column} + dx, std::uint32_t{first.row} + dy);
    return next != nullptr && continues_picture(first.fragment, next->fragment, dx, dy);
  };
  const auto max_columns = static_cast<std::uint16_t>(std::max<std::uint32_t>(1, kSixelImageMaxPixels / plan.cell_width));
  const auto max_rows = static_cast<std::uint16_t>(std::max<std::uint32_t>(1, kSixelImageMaxPixels / plan.cell_height));
  std::vector<const RasterFragment*> cells;
  for (std::size_t i = 0; i < plan.current.size(); ++i) {
    if (taken[i]) continue;
    const SixelCellFragment& first = plan.current[i];
    std::uint16_t columns = 1;
    while (columns < max_columns && continued(first, columns, 0)) ++columns;
    std::uint16_t rows = 1;
    const auto row_continues = [&](std::uint16_t dy) {
      for (std::uint16_t dx = 0; dx < columns; ++dx) {
        if (!continued(first, dx, dy)) return false;
      }
      return true;
    };
    while (rows < max_rows && row_continues(rows)) ++rows;
    cells.clear();
    for (std::uint16_t dy = 0; dy < rows; ++dy) {
      for (std::uint16_t dx = 0; dx < columns; ++dx) {
        const auto k = static_cast<std::size_t>(at[buffer.index_of(static_cast<std::uint16_t>(first.column + dx),
                                                                   static_cast<std::uint16_t>(first.row + dy))]);
        taken[k] = true;
        SixelCellFragment& cell = plan.current[k];
        cells.push_back(&cell.fragment);
        // What the cell shows, as its own tile would show it: a later frame
        // that brings the same picture to the cell sends nothing.
        auto own = encode_sixel_tile(cache, cell.fragment, plan.cell_width, plan.cell_height, 0, cell.fragment.background);
        if (!own) return std::unexpected(own.error());
        cell.shown = std::move(*own);
      }
    }
    auto block = encode_sixel_block(cache.scratch(), cells, columns, plan.cell_width, plan.cell_height,
                                    first.fragment.background);
    if (block) {
      if (auto pushed = encoder.push(first.column, first.row, std::move(*block)); !pushed) return pushed;
      continue;
    }
    // A block too large to encode goes out a cell at a time.
    for (std::uint16_t dy = 0; dy < rows; ++dy) {
      for (std::uint16_t dx = 0; dx < columns; ++dx) {
        const auto column = static_cast<std::uint16_t>(first.column + dx);
        const auto row = static_cast<std::uint16_t>(first.row + dy);
        const RasterFragment& fragment = *cells[std::size_t{dy} * columns + dx];
        if (auto added = encoder.add(column, row, fragment, fragment.background); !added) return added;
      }
    }
  }
  return {};
}

// The cells the frame changed, by buffer index; empty when it is not known
// (every tile is drawn then, or none changed).
std::vector<bool> sixel_dirty_cells(const Buffer& buffer, const SixelPlan& plan) {
  std::vector<bool> dirty;
  if (plan.raster_active && !plan.erase && buffer.has_previous_frame()) {
    dirty.assign(buffer.cells().size(), false);
    if (auto changes = buffer.diff_with_raster(plan.change_parameter)) {
      for (const CellChange change : *changes) {
        const std::size_t index = buffer.index_of(change.pos.x, change.pos.y);
        const std::size_t columns = std::max<std::size_t>(change.cell->columns, 1);
        for (std::size_t i = index; i < std::min(index + columns, dirty.size()); ++i) dirty[i] = true;
      }
    }
  }
  return dirty;
}

bool sixel_cell_dirty(const std::vector<bool>& dirty, std::size_t index) { return !dirty.empty() && dirty[index]; }

// The tiles of the raster-layer cells whose pictures the terminal does not
// show yet; each cell records the image it will show.
std::expected<void, IoError> encode_sixel_cell_tiles(SixelTileEncoder& encoder, const Buffer& buffer,
                                                     const std::vector<SixelCellFragment>& committed,
                                                     const std::vector<bool>& dirty, bool redraw_all,
                                                     bool same_places) {
  SixelPlan& plan = encoder.plan;
  // The images on screen, when they are where this frame puts its tiles:
  // found by walking both lists, which run in cell order.
  auto on_screen = committed.cbegin();
  for (SixelCellFragment& cell : plan.current) {
    const std::size_t index = buffer.index_of(cell.column, cell.row);
    SharedBytes shown;
    if (same_places) {
      const auto index_of = [&](const SixelCellFragment& old) { return buffer.index_of(old.column, old.row); };
      while (on_screen != committed.cend() && index_of(*on_screen) < index) ++on_screen;
      if (on_screen != committed.cend() && index_of(*on_screen) == index) shown = on_screen->shown;
    }
    const bool keep = !redraw_all && !sixel_cell_dirty(dirty, index);
    const RasterFragment* before = buffer.previous_raster_at(cell.column, cell.row);
    if (keep && before != nullptr && *before == cell.fragment) {
      cell.shown = shown;
      continue;
    }
    const std::size_t tiles_before = plan.tiles.size();
    if (auto added = encoder.add(cell.column, cell.row, cell.fragment, cell.fragment.background); !added) {
      return std::unexpected(added.error());
    }
    cell.shown = plan.tiles.back().bytes;
    // A new fragment with the same picture (a turning plot's empty corners):
    // the terminal already shows it.
    if (keep && shown != nullptr && *shown == *cell.shown) {
      encoder.total -= cell.shown->size();
      plan.tiles.resize(tiles_before);
    }
  }
  return {};
}

// The tiles of the anchored fragments at the cells to draw.
std::expected<void, IoError> encode_sixel_anchor_tiles(SixelTileEncoder& encoder, const Buffer& buffer,
                                                       const std::vector<bool>& dirty, bool redraw_all) {
  for (const auto& [index, fragments] : buffer.raster_layer().anchors) {
    if (!redraw_all && !sixel_cell_dirty(dirty, index)) continue;
    const auto column = static_cast<std::uint16_t>(index % buffer.width());
    const auto row = static_cast<std::uint16_t>(index / buffer.width());
    for (const RasterFragment& fragment : fragments) {
      if (auto added = encoder.add(column, row, fragment, std::nullopt); !added) return std::unexpected(added.error());
    }
  }
  return {};
}

}  // namespace

std::expected<std::uint16_t, IoError> SixelPresenter::validate_inline(const Buffer& buffer) const {
  const bool composition = buffer.raster_layer().composition;
  if (!buffer.has_raster_content()) {
    if (composition) return std::unexpected(IoError::unsupported(kCompositionMessage));
    return 0;
  }
  if (composition) return std::unexpected(IoError::unsupported(kCompositionMessage));
  if (!capabilities_.sixel_supported) return std::unexpected(IoError::unsupported(kUnsupportedMessage));
  if (!capabilities_.inline_sixel_verified) return std::unexpected(IoError::unsupported(kInlineMessage));
  if (!capabilities_.erase_palette_verified) return std::unexpected(IoError::unsupported(kVerifiedMessage));
  auto cell = checked_cell_pixels(capabilities_);
  if (!cell) return std::unexpected(cell.error());
  return padding_lines(cell->height);
}

std::expected<void, IoError> SixelPresenter::check_raster_frame(const Buffer& buffer, std::uint16_t origin_column,
                                                                std::uint16_t origin_row, bool inline_mode,
                                                                bool append_newline) const {
  if (buffer.raster_layer().composition) return std::unexpected(IoError::unsupported(kCompositionMessage));
  if (inline_mode) {
    if (!capabilities_.sixel_supported) return std::unexpected(IoError::unsupported(kUnsupportedMessage));
    if (!capabilities_.inline_sixel_verified) return std::unexpected(IoError::unsupported(kInlineMessage));
    if (!capabilities_.erase_palette_verified) return std::unexpected(IoError::unsupported(kVerifiedMessage));
  } else {
    if (!alternate_screen_) {
      return std::unexpected(IoError::unsupported("native Sixel requires inline mode or an alternate screen"));
    }
    if (!capabilities_.sixel_supported) return std::unexpected(IoError::unsupported(kUnsupportedMessage));
    if (!capabilities_.non_scrolling_verified || !capabilities_.erase_palette_verified) {
      return std::unexpected(IoError::unsupported(kVerifiedMessage));
    }
  }
  auto cell = checked_cell_pixels(capabilities_);
  if (!cell) return std::unexpected(cell.error());
  if (append_newline) {
    return std::unexpected(IoError::unsupported("native Sixel does not support appended-newline output"));
  }
  if (auto limits = check_native_raster_limits(buffer, origin_column, origin_row, cell->width, cell->height);
      !limits) {
    return limits;
  }
  if (!inline_mode && buffer.sixel_band_overflow(cell->height, padding_lines(cell->height))) {
    return std::unexpected(IoError::unsupported(kTooShortMessage));
  }
  return {};
}

// The plan's frame and cell geometry, checked, with the frame's raster-layer
// cells.
std::expected<SixelPlan, IoError> SixelPresenter::start_plan(const Buffer& buffer, std::uint16_t origin_column,
                                                             std::uint16_t origin_row, bool inline_mode,
                                                             bool append_newline) const {
  SixelPlan plan;
  plan.geometry = {origin_column, origin_row, buffer.width(), buffer.height()};
  plan.has_raster = buffer.has_raster_content();
  if (!plan.has_raster) {
    if (buffer.raster_layer().composition) return std::unexpected(IoError::unsupported(kCompositionMessage));
    return plan;
  }
  if (auto checked = check_raster_frame(buffer, origin_column, origin_row, inline_mode, append_newline); !checked) {
    return std::unexpected(checked.error());
  }
  plan.cell_width = capabilities_.cell_pixels->width;
  plan.cell_height = capabilities_.cell_pixels->height;
  const auto& slots = buffer.raster_layer().slots;
  if (slots) {
    for (std::size_t i = 0; i < slots->size(); ++i) {
      if (!(*slots)[i]) continue;
      plan.current.push_back({static_cast<std::uint16_t>(i % buffer.width()),
                              static_cast<std::uint16_t>(i / buffer.width()), *(*slots)[i], nullptr});
    }
  }
  return plan;
}

bool SixelPresenter::needs_erase(const Buffer& buffer, const SixelPlan& plan, bool same_geometry, bool same_cells,
                                 bool viewport_shrank) const {
  const bool content = plan.has_raster;
  // Images on screen that this frame no longer has a tile over. A cell that
  // holds another fragment now is not among them: its new tile fills every
  // pixel of the cell (transparent pixels take the fragment's background).
  const bool stale = std::ranges::any_of(committed_tiles_, [&](const SixelCellFragment& old) {
    return buffer.raster_at(old.column, old.row) == nullptr;
  });
  const auto differs_from_committed = [&] {
    return !committed_tiles_.empty() &&
           (stale || (content ? !same_cells : committed_has_raster_) || !same_geometry);
  };
  if (output_in_progress_) return true;
  if (committed_anchored_) {
    if (!same_geometry) return true;
    if (content ? (!same_cells || viewport_shrank) : viewport_shrank) return true;
    return differs_from_committed();
  }
  if (viewport_shrank && content) return true;
  return differs_from_committed();
}

std::expected<SixelPlan, IoError> SixelPresenter::prepare(const Buffer& buffer, std::uint16_t origin_column,
                                                          std::uint16_t origin_row, bool inline_mode,
                                                          bool append_newline, bool viewport_shrank) {
  auto started = start_plan(buffer, origin_column, origin_row, inline_mode, append_newline);
  if (!started) return started;
  SixelPlan& plan = *started;
  const bool content = plan.has_raster;
  plan.anchored = !buffer.raster_layer().anchors.empty();
  const bool same_geometry = buffer.has_previous_frame() && plan.geometry == committed_geometry_;
  const bool same_cells = committed_has_raster_ && plan.cell_width == committed_cell_width_ &&
                          plan.cell_height == committed_cell_height_;
  plan.erase = needs_erase(buffer, plan, same_geometry, same_cells, viewport_shrank);
  plan.raster_active = plan.anchored || committed_anchored_;
  if (content) {
    plan.change_parameter = CellPixelSize{plan.cell_width, plan.cell_height};
    if (inline_mode) plan.padding_lines = padding_lines(plan.cell_height);
  } else if (committed_has_raster_) {
    plan.change_parameter = CellPixelSize{committed_cell_width_, committed_cell_height_};
  }
  if (!content) return started;

  const bool redraw_all = plan.erase || !same_cells || !buffer.has_previous_frame();
  const std::vector<bool> dirty = sixel_dirty_cells(buffer, plan);
  SixelTileEncoder encoder{cache_, plan, buffer.height(), inline_mode};
  if (inline_mode && redraw_all) {
    if (auto blocks = encode_sixel_blocks(encoder, buffer); !blocks) return std::unexpected(blocks.error());
  } else if (auto cells = encode_sixel_cell_tiles(encoder, buffer, committed_tiles_, dirty, redraw_all,
                                           !redraw_all && same_geometry);
      !cells) {
    return std::unexpected(cells.error());
  }
  if (auto anchors = encode_sixel_anchor_tiles(encoder, buffer, dirty, redraw_all); !anchors) {
    return std::unexpected(anchors.error());
  }
  return started;
}

void SixelPresenter::accept(SixelPlan plan) {
  tiles_written_ = saturating_add(tiles_written_, plan.tiles.size());
  committed_tiles_ = std::move(plan.current);
  committed_geometry_ = plan.geometry;
  committed_has_raster_ = plan.has_raster;
  committed_cell_width_ = plan.cell_width;
  committed_cell_height_ = plan.cell_height;
  committed_anchored_ = plan.anchored;
  output_in_progress_ = false;
}

void SixelPresenter::reset() {
  committed_tiles_.clear();
  committed_geometry_ = {};
  committed_has_raster_ = false;
  committed_anchored_ = false;
  output_in_progress_ = false;
}

}  // namespace vantok::render
