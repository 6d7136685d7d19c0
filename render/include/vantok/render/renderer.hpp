#pragma once
// The renderer presents frames on the terminal: its content draws into the
// buffer, then only what changed since the last frame is written, inline
// below the prompt or fullscreen, with raster images when the frame has
// any, and the buffer's frames are swapped. One `render` is one frame and
// one flush.

#include <cstdint>
#include <optional>
#include <utility>

#include "vantok/render/buffer.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/draw.hpp"
#include "vantok/render/park_check.hpp"
#include "vantok/render/raster_presenter.hpp"
#include "vantok/render/terminal_kind.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

class RenderBuilder;

// The inline viewport in lines: the frame being drawn, the last frame on
// screen, and what a resize may have left of older frames around it.
struct InlineViewport {
  std::uint16_t lines = 0;     // this frame's
  std::uint16_t deferred = 0;  // asked for, not given yet: the terminal was shorter
  std::uint16_t prev = 0;      // the last frame's, up to the cursor's line
  std::uint16_t below = 0;     // kept free under the last frame
  std::optional<std::uint16_t> saved_cursor = std::nullopt;  // lines up to the saved cursor's line
  // Lines up to the cursor's line that may hold an older frame; whether the
  // lines below it may.
  std::uint16_t stale_above = 0;
  bool stale_below = false;
  // Lines of older frames the terminal may have pushed into its scrollback.
  std::uint32_t stale_in_scrollback = 0;
  // The cursor waits on the last frame's first line instead of its last;
  // a resize came meanwhile.
  bool parked = false;
  bool resized_while_parked = false;
  // Lines down to the last line of a parked frame that a narrower terminal rewrapped.
  std::uint16_t down_after_resize = 0;

  // Nothing on the screen is known any more; this frame's size stays.
  void forget_screen() { *this = InlineViewport{.lines = lines, .deferred = deferred}; }
};

// Everything of a renderer but its content, which `Renderer` adds.
class RendererCore {
 public:
  RendererCore(RendererCore&&) = default;
  RendererCore& operator=(RendererCore&&) = default;
  virtual ~RendererCore() = default;

  // One frame. Failures before any byte was written keep the previous frame;
  // a failed write drops it, so that the next frame is written in full. A
  // terminal that is gone (broken pipe, EIO) gives an error whose
  // `is_disconnect()` holds: retrying cannot help.
  IoResult render();
  // Leaves the inline frame on screen as finished output and moves the
  // viewport below it.
  IoResult commit();
  // Inline: makes the terminal scroll one line under the viewport when it
  // stands on the last line.
  IoResult follow_inline_viewport();
  // Deletes the Kitty images the presenter placed; nothing for other kinds.
  IoResult clear_kitty_images();
  // Erases the inline viewport from its first line down and leaves the
  // cursor there.
  IoResult erase_inline_viewport();
  // The screen's content is unknown (the terminal was given back and taken
  // again): the images the terminal may still hold are deleted, and the next
  // frame draws every cell and every raster image anew.
  IoResult forget_screen();
  // Inline: the terminal changed from `old_width` × `old_height` to `width` ×
  // `height`. Lines of the last frame may now stand above the viewport (a
  // narrower terminal may rewrap each row, written in full, into several
  // lines) or come back there from the scrollback when the terminal grows;
  // the next frame erases them first.
  void note_inline_resize(std::uint16_t old_width, std::uint16_t old_height, std::uint16_t width,
                          std::uint16_t height);
  // Inline: every frame ends with the cursor on its first line instead of
  // its last, in the frame's own write. A terminal that gets shorter drops
  // the lines below its cursor (tmux) instead of pushing the ones above it
  // into its scrollback, and one that rewraps keeps the cursor on the line
  // it stood on; the next output after a resize erases from there down and
  // draws the frame anew, so that no older frame is left behind. Every
  // output goes back down first; so does `leave_inline_frame`. The event
  // loop turns it on; a renderer driven by hand leaves the cursor below.
  void set_park_between_frames(bool park) { park_between_frames_ = park; }
  // The terminal the frames go to, for what its resizes do to them.
  void set_terminal_kind(TerminalKind kind) { terminal_kind_ = kind; }
  // Whether a frame drawn down from its first line has the terminal report
  // the cursor's row there and on its last line (see ParkCheck).
  void set_report_park(bool report) { report_park_ = report; }
  // The lines between the two reports the last frame wrote, once.
  std::optional<std::uint16_t> take_park_report() { return std::exchange(park_report_, std::nullopt); }
  // Whether the cursor is parked where the last frame with reports left it,
  // nothing written since.
  bool park_reported() const { return park_reported_; }
  // The terminal moved that frame down `correction.down` lines from its
  // saved position: the cursor follows, when nothing was written since.
  IoResult lower_park(const ParkCorrection& correction);
  // Back to the last frame's last line, where the end of a run or a stop
  // leaves the shell below the frame. Nothing is flushed.
  void leave_inline_frame();
  // Lines of the last frame below the cursor while it waits on the first;
  // none while it does not wait there.
  std::optional<std::uint16_t> lines_below_parked_cursor() const {
    if (viewport_.down_after_resize != 0) return viewport_.down_after_resize;
    if (!viewport_.parked) return std::nullopt;
    return viewport_.prev > 1 ? static_cast<std::uint16_t>(viewport_.prev - 1) : 0;
  }

  // The frame writers, each starting from a fresh SGR state. They neither
  // reset the SGR state at their end nor flush.
  // `report_top`: a frame that parks on its first line has the terminal
  // report the cursor there (see `set_report_park`).
  IoResult render_inline(bool report_top);
  IoResult render_diff(bool cells_only);
  IoResult render_with_raster(const RasterPlan& plan);

  Buffer& buffer() { return buffer_; }
  const Buffer& buffer() const { return buffer_; }
  TerminalWriter& writer() { return writer_; }
  RasterPresenter& presenter() { return presenter_; }
  const RasterPresenter& presenter() const { return presenter_; }

  std::optional<std::uint16_t> terminal_height() const { return terminal_height_; }
  void set_terminal_height(std::optional<std::uint16_t> lines) { terminal_height_ = lines; }
  std::uint16_t origin_col() const { return origin_col_; }
  std::uint16_t origin_row() const { return origin_row_; }
  void set_origin(std::uint16_t col, std::uint16_t row) { origin_col_ = col, origin_row_ = row; }
  std::uint16_t lines() const { return viewport_.lines; }
  void set_lines(std::uint16_t lines) { viewport_.lines = lines; }
  std::uint16_t deferred_lines() const { return viewport_.deferred; }
  void set_deferred_lines(std::uint16_t lines) { viewport_.deferred = lines; }
  std::uint16_t prev_lines() const { return viewport_.prev; }
  void set_prev_lines(std::uint16_t lines) { viewport_.prev = lines; }
  std::uint16_t lines_below() const { return viewport_.below; }
  void set_lines_below(std::uint16_t lines) { viewport_.below = lines; }
  std::optional<std::uint16_t> saved_cursor_lines() const { return viewport_.saved_cursor; }
  void set_saved_cursor_lines(std::optional<std::uint16_t> lines) { viewport_.saved_cursor = lines; }
  bool append_newline() const { return append_newline_; }
  bool inline_mode() const { return inline_; }
  bool uncertain() const { return uncertain_; }
  InlineViewport& viewport() { return viewport_; }
  const InlineViewport& viewport() const { return viewport_; }

 protected:
  RendererCore(const RenderBuilder& builder, TerminalWriter writer);
  virtual RenderResult<Size> draw_content(Chunk& chunk) = 0;

 private:
  friend struct InlineRasterContext;

  std::expected<RasterPlan, IoError> draw_and_plan();
  IoResult fit_inline_raster_room();
  bool frame_unchanged(const RasterPlan& plan) const;
  IoResult plain_frame(RasterPlan plan);
  IoResult raster_frame(RasterPlan plan, bool unfinished);
  void write_inline_raster_frame(const RasterPlan& plan, bool& tile_failed);
  template <class Place>
  void write_sixel_tiles(const RasterPlan& plan, bool& tile_failed, Place place);
  void recover_unfinished_output();
  void return_to_saved_cursor();
  IoResult fail_frame(bool tile_failed);
  void erase_stale_lines();
  void unpark();
  void erase_from_cursor_line();
  bool parked_on_first_line() const;
  bool drawn_from_first_line(std::uint16_t padding) const;
  void down_to_last_line();
  bool park(std::uint16_t lines);
  IoError take_write_error();
  std::optional<Changes> changes_for(const RasterPlan& plan) const;

  Buffer buffer_;
  TerminalWriter writer_;
  RasterPresenter presenter_;
  std::optional<std::uint16_t> terminal_height_;
  std::uint16_t origin_col_ = 0;
  std::uint16_t origin_row_ = 0;
  InlineViewport viewport_;
  bool clear_ = false;
  bool append_newline_ = false;
  bool inline_ = false;
  bool park_between_frames_ = false;
  TerminalKind terminal_kind_ = TerminalKind::Unknown;
  bool parking_ = false;  // the inline raster frame being written ends parked
  bool parked_top_saved_ = false;  // the inline frame saved the cursor on its first line
  bool report_park_ = false;
  bool top_reported_ = false;  // the frame being written reported its first line
  std::optional<std::uint16_t> park_report_;
  bool park_reported_ = false;
  bool uncertain_ = false;
  bool colors_ = colors_enabled();
};

// What `write_inline_raster_cell` works with during one inline raster frame.
struct InlineRasterContext {
  const Buffer& buffer;
  TerminalWriter& out;
  std::uint16_t lines;  // cells on this row or below are not written
  const RasterPlan& plan;
  std::uint16_t saved_line;  // the line the saved cursor stands on
  bool colors = true;
  ExpectedCursor cursor{};
  SgrState sgr{};
};

// Writes one cell of an inline raster frame, placing the cursor from the
// saved position unless it already stands there.
void write_inline_raster_cell(InlineRasterContext& context, std::uint16_t x, std::uint16_t y, const Cell& cell);

template <Draw Content>
class Renderer final : public RendererCore {
 public:
  Renderer(const RenderBuilder& builder, Content content, TerminalWriter writer)
      : RendererCore(builder, std::move(writer)), content_(std::move(content)) {}
  // The event loop's construction: no log record, nothing written.
  static Renderer from_builder(const RenderBuilder& builder, Content content, TerminalWriter writer) {
    return Renderer(builder, std::move(content), std::move(writer));
  }

  Content& content() { return content_; }
  const Content& content() const { return content_; }
  Content into_content() && { return std::move(content_); }

 private:
  RenderResult<Size> draw_content(Chunk& chunk) override { return content_.draw(chunk); }

  Content content_;
};

}  // namespace vantok::render
