// TEMPORARY: stands in for the raster presenter until its implementation is
// merged; it presents no raster content. Deleted by that merge.

#include "vantok/render/raster_presenter.hpp"

namespace vantok::render {

// With `raster_active` false, `frame_unchanged` returns false at once, so no frame is skipped as
// unchanged on this plan's account.
bool RasterPlan::has_raster() const { return false; }
bool RasterPlan::raster_active() const { return false; }
bool RasterPlan::erase() const { return false; }
bool RasterPlan::has_output() const { return false; }
std::uint16_t RasterPlan::padding_lines() const { return 0; }
// Passed to `diff_with_raster`, an empty value is the same argument `render_diff` gives for a
// plain frame.
std::optional<CellPixelSize> RasterPlan::change_parameter() const { return std::nullopt; }
std::span<const SixelTile> RasterPlan::sixel_tiles() const { return {}; }
std::span<const std::uint8_t> RasterPlan::kitty_output() const { return {}; }
bool RasterPlan::allows_text(const Buffer&, std::uint16_t, std::uint16_t) const { return true; }

// The request is ignored; only `alt_screen` reaches the presenter.
RasterPresenter RasterPresenter::from_request(const RasterRequest&, bool alt_screen) {
  return RasterPresenter(AutoState{RasterBackend::Auto}, CellPixels{}, RasterMode::Explicit, alt_screen);
}
// Zero lines of padding leave `fit_inline_raster_room` the whole terminal: at 24 rows the room is
// 24 - 0, so a 10-line viewport keeps its 10 lines and defers none.
std::expected<std::uint16_t, IoError> RasterPresenter::validate_inline(const Buffer&) const { return 0; }
std::expected<RasterPlan, IoError> RasterPresenter::prepare(const Buffer&, std::uint16_t, std::uint16_t, bool,
                                                            std::uint16_t, bool, bool) {
  return RasterPlan();
}
void RasterPresenter::begin_write(const RasterPlan&) {}
void RasterPresenter::commit(RasterPlan) {}
// Leaves `uncertain_` alone to decide whether `RendererCore::commit` refuses a frame.
bool RasterPresenter::has_unfinished_output() const { return false; }
void RasterPresenter::reset_after_commit() {}
std::expected<void, IoError> RasterPresenter::clear_kitty_images(const ByteSink&) { return {}; }
void KittyPresenter::clear(std::vector<std::uint8_t>&) {}

}  // namespace vantok::render
