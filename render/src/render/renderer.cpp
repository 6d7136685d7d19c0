#include "vantok/render/renderer.hpp"

#include <algorithm>

#include "vantok/render/cell_math.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/render_builder.hpp"

namespace vantok::render {
namespace {

constexpr log::Target kRenderTarget{"render", "vantok_render::renderer"};


// The presenters' view of the renderer's writer.
ByteSink sink_of(TerminalWriter& out) {
  return ByteSink{
      [&out](std::span<const std::uint8_t> bytes) -> std::expected<void, IoError> {
        out.write(bytes);
        return out.status();
      },
      [&out]() -> std::expected<void, IoError> {
        out.flush();
        return out.status();
      },
  };
}

}  // namespace

RendererCore::RendererCore(const RenderBuilder& builder, TerminalWriter writer)
    : buffer_(builder.size().width, builder.size().height),
      writer_(std::move(writer)),
      presenter_(RasterPresenter::from_request(builder.raster_request(), builder.alt_screen())),
      origin_col_(builder.pos().x),
      origin_row_(builder.pos().y),
      viewport_{.lines = builder.size().height},
      clear_(builder.clear()),
      append_newline_(builder.append_newline()),
      inline_(builder.inline_mode()) {}

IoResult RendererCore::render() {
  log::debug(kRenderTarget, "render start: mode={}, size={}x{}", inline_ ? "inline" : "fullscreen", buffer_.width(),
             buffer_.height());
  park_reported_ = false;
  // Goes out with the frame's bytes; the plan needs to know what the screen
  // holds. A frame parked on its first line is drawn from there.
  if (!parked_on_first_line()) unpark();
  std::expected<RasterPlan, IoError> plan = draw_and_plan();
  if (!plan) {
    buffer_.clear();
    return std::unexpected(std::move(plan.error()));
  }
  const bool unfinished = presenter_.has_unfinished_output();
  if (!unfinished && !plan->flagged()) {
    if (plan->has_output()) return raster_frame(std::move(*plan), false);
    return plain_frame(std::move(*plan));
  }
  if (frame_unchanged(*plan)) {
    presenter_.commit(std::move(*plan));
    buffer_.swap_frames();
    return {};
  }
  return raster_frame(std::move(*plan), unfinished);
}

// Render steps 2 to 5: nothing is written here.
std::expected<RasterPlan, IoError> RendererCore::draw_and_plan() {
  const std::uint16_t width = buffer_.width();
  std::uint16_t drawing_height = buffer_.height();
  if (inline_) {
    std::uint16_t v = cells::add(viewport_.lines, viewport_.deferred);
    if (terminal_height_) v = std::min(v, *terminal_height_);
    viewport_.lines = v;
    viewport_.deferred = 0;
    if (v > buffer_.height()) {
      return std::unexpected(RenderError(InvalidArea{{width, v}, buffer_.size()}).into_io_error());
    }
    drawing_height = v;
  }

  RenderResult<Chunk> chunk = Chunk(buffer_).from_area(Rect{0, 0, width, drawing_height});
  if (!chunk) return std::unexpected(std::move(chunk.error()).into_io_error());
  if (RenderResult<Size> drawn = draw_content(*chunk); !drawn) {
    return std::unexpected(std::move(drawn.error()).into_io_error());
  }
  if (buffer_.has_raster_content()) {
    const CellPixels cell = presenter_.cell_pixels();
    buffer_.keep_raster_cells(raster_frame_cells(cell.width, cell.height));
  }

  if (inline_ && !append_newline_) {
    if (IoResult room = fit_inline_raster_room(); !room) return std::unexpected(std::move(room.error()));
  }

  // Kitty placements go from the cursor the frame saves: on its first line
  // or on its last.
  const std::uint16_t viewport_rows =
      !inline_ || drawn_from_first_line(0) ? 1 : std::max<std::uint16_t>({viewport_.prev, viewport_.lines, 1});
  return presenter_.prepare(buffer_, inline_ ? 0 : origin_col_, inline_ ? 0 : origin_row_, inline_, viewport_rows,
                            append_newline_, inline_ && viewport_.prev > viewport_.lines);
}

// Render step 4: lends viewport lines to Sixel padding for this frame.
IoResult RendererCore::fit_inline_raster_room() {
  std::expected<std::uint16_t, IoError> need = presenter_.validate_inline(buffer_);
  if (!need) return std::unexpected(std::move(need.error()));
  const std::uint16_t limit = terminal_height_.value_or(0xFFFF);
  if (*need != 0 && limit <= *need) {
    return std::unexpected(IoError::unsupported("inline viewport is too short for raster content and Sixel padding"));
  }
  const std::uint16_t room = static_cast<std::uint16_t>(limit - *need);
  viewport_.deferred = cells::sub(viewport_.lines, room);
  viewport_.lines = std::min(viewport_.lines, room);
  buffer_.clear_from_row(viewport_.lines);
  return {};
}

std::optional<Changes> RendererCore::changes_for(const RasterPlan& plan) const {
  return plan.kitty() ? buffer_.diff() : buffer_.diff_with_raster(plan.change_parameter());
}

bool RendererCore::frame_unchanged(const RasterPlan& plan) const {
  if (!plan.raster_active() || plan.erase() || plan.has_output() || uncertain_ || append_newline_) return false;
  if (inline_ && (viewport_.prev != viewport_.lines || viewport_.below != plan.padding_lines())) return false;
  std::optional<Changes> changes = changes_for(plan);
  return changes && changes->begin() == changes->end();
}

IoResult RendererCore::plain_frame(RasterPlan plan) {
  uncertain_ = true;
  command::sgr_reset(writer_);
  if (clear_ && !buffer_.has_previous_frame()) command::erase_screen(writer_);
  if (inline_) {
    render_inline(report_park_);
  } else {
    render_diff(false);
  }
  if (append_newline_) command::line_feed(writer_);
  const bool parking = inline_ && park(viewport_.lines);
  writer_.flush();
  if (!writer_.ok()) return fail_frame(false);
  viewport_.parked = parking;
  uncertain_ = false;
  buffer_.swap_frames();
  presenter_.commit(std::move(plan));
  return {};
}

// The plan's Sixel tiles in order, each after `place` moved the cursor to it.
template <class Place>
void RendererCore::write_sixel_tiles(const RasterPlan& plan, bool& tile_failed, Place place) {
  for (const SixelTile& tile : plan.sixel_tiles()) {
    place(tile);
    if (!writer_.ok()) return;
    writer_.write(std::span<const std::uint8_t>(*tile.bytes));
    if (!writer_.ok()) {
      tile_failed = true;
      return;
    }
  }
}

IoResult RendererCore::raster_frame(RasterPlan plan, bool unfinished) {
  uncertain_ = true;
  if (unfinished) recover_unfinished_output();
  presenter_.begin_write(plan);
  if (plan.flagged()) command::begin_synchronized_update(writer_);
  command::sgr_reset(writer_);

  bool tile_failed = false;
  if (inline_ && plan.flagged()) {
    if (plan.erase()) buffer_.drop_previous_frame();
    write_inline_raster_frame(plan, tile_failed);
    if (!writer_.ok()) return fail_frame(tile_failed);
    viewport_.prev = viewport_.lines;
    viewport_.below = plan.padding_lines();
    viewport_.saved_cursor.reset();
    viewport_.parked = parking_;
  } else {
    if (!inline_ && plan.erase()) {
      command::erase_screen(writer_);
      buffer_.drop_previous_frame();
    } else if (clear_ && !buffer_.has_previous_frame() && !(unfinished && plan.kitty())) {
      command::erase_screen(writer_);
    }
    const bool raster_pass = !plan.kitty() && (plan.has_raster() || plan.raster_active());
    if (inline_) {
      render_inline(false);
    } else if (raster_pass) {
      render_with_raster(plan);
    } else {
      render_diff(plan.kitty() != nullptr);
    }
    if (plan.sixel() && !plan.sixel_tiles().empty()) {
      command::save_cursor(writer_);
      write_sixel_tiles(plan, tile_failed, [&](const SixelTile& tile) {
        command::move_to(writer_, static_cast<std::uint16_t>(origin_col_ + tile.column),
                         static_cast<std::uint16_t>(origin_row_ + tile.row));
      });
      command::restore_cursor(writer_);
      command::sgr_reset(writer_);
    }
    if (plan.kitty()) writer_.write(plan.kitty_output());
    if (append_newline_) command::line_feed(writer_);
    if (plan.flagged()) command::end_synchronized_update(writer_);
    writer_.flush();
    if (!writer_.ok()) return fail_frame(tile_failed);
  }
  presenter_.commit(std::move(plan));
  uncertain_ = false;
  buffer_.swap_frames();
  return {};
}

// Render step 10, up to its flush.
void RendererCore::write_inline_raster_frame(const RasterPlan& plan, bool& tile_failed) {
  const std::uint16_t old = viewport_.prev;
  const std::uint16_t current = cells::add(std::max<std::uint16_t>(viewport_.prev, 1), viewport_.below);
  const std::uint16_t target =
      cells::add(std::max<std::uint16_t>(viewport_.lines, 1), plan.padding_lines());
  const std::uint16_t reserved = std::max(current, target);
  const bool from_first_line = drawn_from_first_line(plan.padding_lines());
  parked_top_saved_ = false;
  if (viewport_.parked && !from_first_line) down_to_last_line();
  viewport_.parked = false;

  // Only a resize leaves stale lines to erase (a frame stood on screen).
  const bool resized = viewport_.stale_above != 0 || viewport_.stale_below;
  erase_stale_lines();
  command::carriage_return(writer_);
  if (from_first_line) {
    // On its first line already, with the lines it needs below.
  } else if (resized) {
    // The terminal decided where the cursor went: one that takes lines back
    // from its scrollback moves it down, one that rejoins the lines it
    // rewrapped when it was narrower moves it up, fewer lines than the last
    // frame's may stand above it. Counting down from the cursor could put
    // the top lines above the screen, and every later frame with them. Up
    // to the last frame's top line, which the terminal stops at its first
    // row, then down line by line, scrolling where the screen ends: the
    // frame is whole on screen whatever the terminal did.
    if (old > 1) command::previous_line(writer_, static_cast<std::uint16_t>(old - 1));
    for (std::uint16_t line = 1; line < reserved; ++line) command::new_line(writer_);
    viewport_.prev = reserved;
    if (terminal_height_) origin_row_ = std::min(origin_row_, cells::sub(*terminal_height_, reserved));
  } else {
    if (viewport_.below != 0) command::next_line(writer_, viewport_.below);
    viewport_.prev = current;
    while (viewport_.prev < target) {
      command::new_line(writer_);
      ++viewport_.prev;
      if (terminal_height_) origin_row_ = std::min(origin_row_, cells::sub(*terminal_height_, viewport_.prev));
    }
  }
  viewport_.below = 0;
  command::save_cursor(writer_);
  const std::uint16_t saved_line = from_first_line ? 0 : static_cast<std::uint16_t>(reserved - 1);
  viewport_.saved_cursor = static_cast<std::uint16_t>(saved_line + 1);
  viewport_.prev = reserved;

  auto return_to_line = [&](std::uint16_t row) { command::restore_to_line(writer_, saved_line, row); };

  std::uint16_t first_erased = reserved;
  if (plan.erase()) {
    first_erased = 0;
  } else if (target > current || viewport_.lines > old) {
    first_erased = old;
  } else if (plan.kitty()) {
    first_erased = viewport_.lines;
  }
  // A Sixel terminal may keep a picture's pixels past an erase of its lines
  // and show them again when it redraws its window (xterm does, on a resize
  // or when the window is uncovered); characters written over them take
  // them off.
  const bool overwrite = plan.erase() && plan.sixel() != nullptr;
  for (std::uint16_t line = first_erased; line < reserved; ++line) {
    return_to_line(line);
    command::move_to_column(writer_, 0);
    command::erase_line(writer_);
    // Autowrap is off in an inline viewport: the last space stays on the line.
    for (std::uint16_t k = 0; overwrite && k < buffer_.width(); ++k) writer_.put(' ');
  }

  InlineRasterContext cells{buffer_, writer_, viewport_.lines, plan, saved_line, colors_};
  const std::size_t width = buffer_.width();
  const std::span<const Cell> all = buffer_.cells();
  std::size_t first_new = 0;
  if (std::optional<Changes> changes = buffer_.has_previous_frame() ? changes_for(plan) : std::nullopt) {
    for (const CellChange change : *changes) {
      if (change.pos.y >= old || !writer_.ok()) break;
      write_inline_raster_cell(cells, change.pos.x, change.pos.y, *change.cell);
    }
    first_new = std::size_t{old} * width;
  }
  for (std::size_t i = first_new; i < all.size() && writer_.ok(); ++i) {
    if (all[i].is_continuation()) continue;
    write_inline_raster_cell(cells, static_cast<std::uint16_t>(i % width), static_cast<std::uint16_t>(i / width),
                             all[i]);
  }

  write_sixel_tiles(plan, tile_failed, [&](const SixelTile& tile) {
    return_to_line(tile.row);
    command::move_to_column(writer_, tile.column);
  });
  if (plan.kitty()) writer_.write(plan.kitty_output());

  command::restore_cursor(writer_);
  command::sgr_reset(writer_);
  const std::uint16_t drawn = std::max<std::uint16_t>(viewport_.lines, 1);
  if (from_first_line) {
    parking_ = park(1);
  } else {
    if (reserved > drawn) command::previous_line(writer_, static_cast<std::uint16_t>(reserved - drawn));
    if (append_newline_) command::line_feed(writer_);
    parking_ = park(drawn);
  }
  command::end_synchronized_update(writer_);
  writer_.flush();
}

// Render step 9.2: cleans up after a frame whose raster output was cut off.
void RendererCore::recover_unfinished_output() {
  command::cancel_graphics(writer_);
  command::end_synchronized_update(writer_);
  return_to_saved_cursor();
  viewport_.saved_cursor.reset();
  // The presenter forgets its images only once their deletion went out; a
  // failure shows in the writer and fails the frame.
  if (KittyPresenter* kitty = presenter_.kitty()) (void)kitty->clear(sink_of(writer_));
}

// Back to the last line of an inline raster frame that was cut off, whose
// lines the screen now holds.
void RendererCore::return_to_saved_cursor() {
  if (!viewport_.saved_cursor) return;
  command::restore_cursor(writer_);
  viewport_.prev = *viewport_.saved_cursor;
  viewport_.below = 0;
}

// Render step 11: the frame failed after output began.
IoResult RendererCore::fail_frame(bool tile_failed) {
  IoError error = take_write_error();
  park_report_.reset();
  park_reported_ = false;
  if (tile_failed) {
    command::string_terminator(writer_);
    command::restore_cursor(writer_);
    if (writer_.ok()) command::sgr_reset(writer_);
    writer_.flush();
    writer_.take_error();
  }
  buffer_.reset();
  if (presenter_.has_unfinished_output()) {
    command::cancel_graphics(writer_);
    return_to_saved_cursor();
    command::end_synchronized_update(writer_);
    if (writer_.ok()) command::sgr_reset(writer_);
    writer_.flush();
    writer_.take_error();
  }
  return std::unexpected(std::move(error));
}

IoError RendererCore::take_write_error() {
  std::optional<IoError> error = writer_.take_error();
  return error ? std::move(*error) : IoError(IoError::Kind::Other, "write failed");
}

IoResult RendererCore::commit() {
  if (!inline_ || append_newline_) {
    return std::unexpected(IoError::unsupported("frame commits require inline mode without appended newlines"));
  }
  if (uncertain_ || presenter_.has_unfinished_output()) {
    return std::unexpected(IoError(IoError::Kind::Other, "cannot commit an uncertain frame"));
  }
  park_reported_ = false;
  unpark();
  uncertain_ = true;
  for (std::uint32_t k = 0; k <= viewport_.below && writer_.ok(); ++k) command::new_line(writer_);
  if (park_between_frames_) command::mark_kept_lines(writer_);
  writer_.flush();
  if (!writer_.ok()) return std::unexpected(take_write_error());

  origin_row_ = cells::add(std::uint32_t{origin_row_} + std::max<std::uint16_t>(viewport_.prev, 1), viewport_.below);
  if (terminal_height_) origin_row_ = std::min(origin_row_, cells::sub(*terminal_height_, 1));
  origin_col_ = 0;
  viewport_.prev = 0;
  buffer_.drop_previous_frame();
  viewport_.below = 0;
  viewport_.saved_cursor.reset();
  // Older frame lines coming back from the scrollback would land above the committed output.
  viewport_.stale_in_scrollback = 0;
  presenter_.reset_after_commit();
  uncertain_ = false;
  return {};
}

IoResult RendererCore::follow_inline_viewport() {
  if (!inline_ || viewport_.lines == 0) return {};
  park_reported_ = false;
  unpark();
  command::new_line(writer_);
  command::previous_line(writer_, 1);
  const bool parking = park(viewport_.prev);
  writer_.flush();
  if (!writer_.ok()) return std::unexpected(take_write_error());
  viewport_.parked = parking;
  return {};
}

IoResult RendererCore::erase_inline_viewport() {
  if (!inline_) return {};
  park_reported_ = false;
  // Erased cells take the pen's background.
  command::sgr_reset(writer_);
  // Up to the frame's first line as the frames move: after a resize the
  // terminal may have moved the frame to another row of the screen (lines
  // above it rewrapped into its scrollback), where no absolute row finds it.
  if (!parked_on_first_line()) {
    unpark();
    erase_stale_lines();
    if (viewport_.prev > 1) command::previous_line(writer_, static_cast<std::uint16_t>(viewport_.prev - 1));
  }
  viewport_.parked = false;
  erase_from_cursor_line();
  if (park_between_frames_) command::mark_kept_lines(writer_);
  writer_.flush();
  if (!writer_.ok()) return std::unexpected(take_write_error());
  return {};
}

IoResult RendererCore::clear_kitty_images() {
  if (!presenter_.kitty()) return {};
  return presenter_.clear_kitty_images(sink_of(writer_));
}

void RendererCore::note_inline_resize(std::uint16_t old_width, std::uint16_t old_height, std::uint16_t width,
                                      std::uint16_t height) {
  if (!inline_ || viewport_.prev == 0) return;
  const bool narrower = width != 0 && width < old_width && rewraps_on_resize(terminal_kind_);
  const std::uint32_t split = narrower ? (std::uint32_t{old_width} + width - 1) / width : 1;
  if (viewport_.parked) {
    const bool comes_back = height > old_height && viewport_.stale_in_scrollback != 0;
    if ((split == 1 && !comes_back) || blanks_from_prompt_mark(terminal_kind_)) {
      // The cursor stayed on the frame's first line, or on the screen's
      // first when the terminal pushed that line into its scrollback:
      // erasing from there down leaves nothing of the frame on screen. A
      // terminal that blanks from the frame's mark rewraps none of it: the
      // lines above are the user's, whatever the width.
      viewport_.resized_while_parked = true;
      return;
    }
    // A narrower terminal that rewraps may have taken the frame's last bytes
    // only after it rewrapped, the cursor then ending inside the frame, and
    // older frame lines it pushed into its scrollback come back above the
    // frame when it grows: from the frame's last line, as if the cursor had
    // stayed there, the lines above are erased as far as they could reach.
    viewport_.parked = false;
    viewport_.resized_while_parked = false;
    viewport_.down_after_resize = Rect::saturate(std::uint32_t{viewport_.prev} * split - 1);
  }
  std::uint32_t above = std::uint32_t{viewport_.prev} * split;
  if (height > old_height) {
    // What comes back lands above the screen's old top line.
    const std::uint32_t back = std::min<std::uint32_t>(height - old_height, viewport_.stale_in_scrollback);
    viewport_.stale_in_scrollback -= back;
    if (back != 0) above = std::max(above, std::uint32_t{viewport_.prev} + origin_row_ + back);
  }
  if (above > height) viewport_.stale_in_scrollback += above - height;
  viewport_.stale_above = std::max(viewport_.stale_above, Rect::saturate(above));
  viewport_.stale_below = true;
}

// Erases what `note_inline_resize` found may be left of an older frame: the
// lines above, one by one, and everything under the cursor's line; the
// cursor ends where it stood, at the start of its line.
void RendererCore::erase_stale_lines() {
  if (viewport_.stale_above == 0 && !viewport_.stale_below) return;
  const std::uint16_t limit = terminal_height_.value_or(0xFFFF);
  const std::uint16_t above = std::min<std::uint16_t>(cells::sub(viewport_.stale_above, 1), limit);
  command::carriage_return(writer_);
  command::save_cursor(writer_);
  if (above != 0) {
    command::previous_line(writer_, above);
    for (std::uint16_t k = 0; k < above; ++k) {
      command::erase_line(writer_);
      command::next_line(writer_, 1);
    }
    command::restore_cursor(writer_);
  }
  if (viewport_.stale_below) {
    // Down to the screen's end, where nothing but the viewport's own lines
    // stand: a frame the terminal took at its old size may have wrapped and
    // scrolled its text and pictures there, and Sixel pixels beyond a
    // narrower window's right edge, which no erase could reach, show again
    // once the window is wide.
    command::next_line(writer_, 1);
    command::erase_below(writer_);
    command::restore_cursor(writer_);
  }
  viewport_.stale_above = 0;
  viewport_.stale_below = false;
}

// Up to the first of the `lines` lines of the frame just written, the
// cursor standing on the last; nothing is flushed. Whether it went.
bool RendererCore::park(std::uint16_t lines) {
  const bool top_saved = std::exchange(parked_top_saved_, false);
  if (!park_between_frames_ || append_newline_ || lines == 0) return false;
  if (top_saved) {
    if (std::exchange(top_reported_, false)) {
      // From the frame's last line: how far down the terminal took it.
      command::carriage_return(writer_);
      command::report_cursor_position(writer_);
      park_report_ = static_cast<std::uint16_t>(lines - 1);
      park_reported_ = true;
    }
    command::restore_cursor(writer_);
  } else {
    command::carriage_return(writer_);
    if (lines > 1) command::previous_line(writer_, static_cast<std::uint16_t>(lines - 1));
  }
  command::mark_redrawn_lines(writer_);
  return true;
}

IoResult RendererCore::lower_park(const ParkCorrection& correction) {
  // Anything written since went from the park as it was.
  if (!std::exchange(park_reported_, false)) return {};
  command::next_line(writer_, correction.down);
  writer_.flush();
  if (!writer_.ok()) return std::unexpected(take_write_error());
  origin_row_ = correction.first_row;
  return {};
}

void RendererCore::leave_inline_frame() {
  park_reported_ = false;
  // The window changed since the frame parked: down past every line it may
  // take now, as the next frame would have gone.
  if (viewport_.down_after_resize != 0) {
    command::next_line(writer_, std::exchange(viewport_.down_after_resize, 0));
  } else if (!viewport_.parked) {
    return;
  } else {
    down_to_last_line();
  }
  // The frame is kept as it stands: a resize no longer erases it.
  command::mark_kept_lines(writer_);
}

void RendererCore::down_to_last_line() {
  viewport_.parked = false;
  viewport_.resized_while_parked = false;
  if (viewport_.prev > 1) command::next_line(writer_, static_cast<std::uint16_t>(viewport_.prev - 1));
}

bool RendererCore::parked_on_first_line() const {
  return viewport_.parked && !viewport_.resized_while_parked && viewport_.down_after_resize == 0;
}

// A frame with `padding` lines under its own is drawn down from the first
// line of the last one, where the cursor is parked, when it needs no more
// lines than that one had. Moves down to the last line and back up would
// put it elsewhere once the terminal got shorter meanwhile (a resize while
// the terminal had not read all of the frame yet, which the next frame
// cannot know of): drawn downward from its first line, it never touches a
// line above it.
bool RendererCore::drawn_from_first_line(std::uint16_t padding) const {
  if (!inline_ || !park_between_frames_ || append_newline_ || !parked_on_first_line()) return false;
  const std::uint32_t target = std::uint32_t{std::max<std::uint16_t>(viewport_.lines, 1)} + padding;
  return target <= std::uint32_t{std::max<std::uint16_t>(viewport_.prev, 1)} + viewport_.below;
}

// Before any output of a parked renderer: back down to the frame's last
// line, or, after a resize, the frame erased and the viewport drawn anew
// from the cursor's line, scrolling the terminal where it needs room.
void RendererCore::unpark() {
  if (viewport_.down_after_resize != 0) {
    command::next_line(writer_, viewport_.down_after_resize);
    viewport_.down_after_resize = 0;
  }
  if (!viewport_.resized_while_parked) {
    if (viewport_.parked) down_to_last_line();
    return;
  }
  viewport_.parked = false;
  viewport_.resized_while_parked = false;
  command::sgr_reset(writer_);
  erase_from_cursor_line();
  viewport_.prev = 0;
  viewport_.below = 0;
  viewport_.stale_above = 0;
  viewport_.stale_below = false;
  buffer_.drop_previous_frame();
}

// From the start of the cursor's line to the screen's end, the cursor left
// there. The cursor's line apart: an erase below from the screen's first cell
// would make tmux push the whole screen into its scrollback. On the last line
// the move down stays put, hence the saved position.
void RendererCore::erase_from_cursor_line() {
  command::carriage_return(writer_);
  command::erase_line(writer_);
  command::save_cursor(writer_);
  command::next_line(writer_, 1);
  command::erase_below(writer_);
  command::restore_cursor(writer_);
}

IoResult RendererCore::forget_screen() {
  park_reported_ = false;
  IoResult cleared = clear_kitty_images();
  presenter_.reset_after_commit();
  buffer_.drop_previous_frame();
  buffer_.mark_dirty();
  viewport_.forget_screen();
  uncertain_ = false;
  return cleared;
}

}  // namespace vantok::render
