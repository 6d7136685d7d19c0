#pragma once
// The Sixel variant of the raster presenter. A terminal cannot delete a Sixel
// image once drawn, so the presenter remembers what the last accepted frame
// put on screen, sends only the tiles whose pictures changed, and tells the
// renderer when the screen must be erased first: only when an image has to
// go, because a raster-layer tile is opaque and covers the one beneath.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/raster.hpp"
#include "vantok/render/sixel.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render {

// A raster-layer cell of a frame.
struct SixelCellFragment {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  RasterFragment fragment;
  // The image the terminal shows at the cell once the frame is written;
  // empty when not known.
  SharedBytes shown;
};

// One image to write at a buffer cell.
struct SixelTile {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  SharedBytes bytes;
};

// Origin column, origin row, buffer width, buffer height.
struct SixelGeometry {
  std::uint16_t origin_column = 0;
  std::uint16_t origin_row = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const SixelGeometry&, const SixelGeometry&) = default;
};

struct SixelPlan {
  std::vector<SixelTile> tiles;  // in output order
  std::vector<SixelCellFragment> current;
  SixelGeometry geometry;
  std::uint16_t cell_width = 0;
  std::uint16_t cell_height = 0;
  bool anchored = false;
  std::optional<CellPixelSize> change_parameter;
  std::uint16_t padding_lines = 0;
  bool has_raster = false;
  bool raster_active = false;
  bool erase = false;
};

class SixelPresenter {
 public:
  SixelPresenter(RasterCapabilities capabilities, bool alternate_screen)
      : capabilities_(capabilities), alternate_screen_(alternate_screen) {}

  // The padding lines an inline frame needs below its content.
  std::expected<std::uint16_t, IoError> validate_inline(const Buffer& buffer) const;
  std::expected<SixelPlan, IoError> prepare(const Buffer& buffer, std::uint16_t origin_column,
                                            std::uint16_t origin_row, bool inline_mode, bool append_newline,
                                            bool viewport_shrank);
  // Set before a frame with raster involvement is written.
  void mark_output_in_progress() { output_in_progress_ = true; }
  // The plan's frame was written: it is what the terminal shows now.
  void accept(SixelPlan plan);
  // After an inline commit: the next frame draws every tile again.
  void reset();

  void set_alternate_screen(bool on) { alternate_screen_ = on; }
  bool output_in_progress() const { return output_in_progress_; }
  const RasterCapabilities& capabilities() const { return capabilities_; }
  const std::vector<SixelCellFragment>& committed_tiles() const { return committed_tiles_; }
  std::uint64_t tiles_written() const { return tiles_written_; }

 private:
  std::expected<void, IoError> check_raster_frame(const Buffer& buffer, std::uint16_t origin_column,
                                                  std::uint16_t origin_row, bool inline_mode,
                                                  bool append_newline) const;
  std::expected<SixelPlan, IoError> start_plan(const Buffer& buffer, std::uint16_t origin_column,
                                               std::uint16_t origin_row, bool inline_mode,
                                               bool append_newline) const;
  // Whether the screen is erased before the frame: an image it showed has to go.
  bool needs_erase(const Buffer& buffer, const SixelPlan& plan, bool same_geometry, bool same_cells,
                   bool viewport_shrank) const;

  std::vector<SixelCellFragment> committed_tiles_;
  SixelTileCache cache_;
  std::uint64_t tiles_written_ = 0;
  SixelGeometry committed_geometry_;
  RasterCapabilities capabilities_;
  bool committed_has_raster_ = false;
  std::uint16_t committed_cell_width_ = 0;
  std::uint16_t committed_cell_height_ = 0;
  bool alternate_screen_ = false;
  bool committed_anchored_ = false;
  bool output_in_progress_ = false;
};

}  // namespace vantok::render
