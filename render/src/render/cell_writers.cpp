// The frame writers of the renderer: inline rows, the differential and full
// fullscreen forms, the fullscreen pass under a raster plan, and the cell
// writer of inline raster frames.

#include "vantok/render/cell_output.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/renderer.hpp"

namespace vantok::render {
namespace {

constexpr log::Target kInlineTarget{"render::inline", "vantok_render::renderer"};
constexpr log::Target kDiffTarget{"render::diff", "vantok_render::renderer"};

// Writes one cell at (x, y) of an addressing writer: a move unless the
// cursor is known to stand there already.
class AddressingWriter {
 public:
  AddressingWriter(TerminalWriter& out, const Buffer& buffer, std::uint16_t origin_col, std::uint16_t origin_row,
                   bool colors)
      : out_(out), width_(buffer.width()), origin_col_(origin_col), origin_row_(origin_row), colors_(colors) {}

  void write(std::uint16_t x, std::uint16_t y, const Cell& cell) {
    const std::size_t w = output_width(cell.content);
    if (cell.content.symbol.is_empty() || w == 0) return;
    if (!cursor_.is_at(x, y)) {
      command::move_to(out_, static_cast<std::uint16_t>(origin_col_ + x), static_cast<std::uint16_t>(origin_row_ + y));
    }
    write_measured_cell(sgr_, cell.content, w, out_, colors_);
    cursor_.advance_past(x, y, w, width_);
  }

 private:
  TerminalWriter& out_;
  SgrState sgr_;
  ExpectedCursor cursor_;
  std::uint16_t width_;
  std::uint16_t origin_col_;
  std::uint16_t origin_row_;
  bool colors_;
};

// Calls `visit(x, y, cell)` for every non-continuation cell in row-major
// order until the writer fails.
template <class Visit>
void for_each_leading_cell(const Buffer& buffer, const TerminalWriter& out, Visit visit) {
  const std::size_t width = buffer.width();
  const std::span<const Cell> cells = buffer.cells();
  for (std::size_t i = 0; i < cells.size() && out.ok(); ++i) {
    if (cells[i].is_continuation()) continue;
    visit(static_cast<std::uint16_t>(i % width), static_cast<std::uint16_t>(i / width), cells[i]);
  }
}

// To the start of the next line of an inline frame, scrolling at the bottom.
void next_line(TerminalWriter& out) {
  command::new_line(out);
  command::previous_line(out, 1);
  command::next_line(out, 1);
}

}  // namespace

IoResult RendererCore::render_inline(bool report_top) {
  log::debug(kInlineTarget, "inline render: lines={}, prev_lines={}", viewport_.lines, viewport_.prev);
  TerminalWriter& out = writer_;
  const std::uint16_t lines = viewport_.lines;
  const std::uint16_t prev = viewport_.prev;

  erase_stale_lines();
  if (prev > 0) command::carriage_return(out);
  // Parked on the first line, the frame is drawn down from there, and parks
  // again by the position saved there when it scrolled nothing: a terminal
  // that got shorter while it had not read all of the frame moves the cursor
  // a move up from the last line would start from.
  parked_top_saved_ = viewport_.parked && lines <= prev;
  top_reported_ = false;
  if (viewport_.parked) {
    viewport_.parked = false;
    if (parked_top_saved_) {
      command::save_cursor(out);
      // Where the frame starts, as the terminal has it (see ParkCheck).
      top_reported_ = report_top;
      if (report_top) command::report_cursor_position(out);
    }
  } else if (prev >= 2) {
    command::previous_line(out, prev - 1);
  }
  if (prev > lines) {
    if (lines > 0) command::next_line(out, lines);
    for (std::uint16_t k = lines; k < prev; ++k) {
      command::erase_line(out);
      if (k + 1 < prev) command::next_line(out, 1);
    }
    if (prev - 1 != 0) {
      command::carriage_return(out);
      command::previous_line(out, prev - 1);
    }
  }

  SgrState sgr;
  for (const InlineRow& row : buffer_.inline_rows()) {
    if (row.y >= lines || !out.ok()) break;
    const bool last = row.y + 1 == lines;
    if (!row.changed) {
      // A line the last frame did not reach may lie below the screen: only
      // a new line makes the terminal scroll it in, a cursor move stops at
      // the bottom and every later row would land too high.
      if (!last && row.y + 1 < prev) command::next_line(out, 1);
      else if (!last) next_line(out);
      continue;
    }
    for (const Cell& cell : row.cells) {
      if (!cell.is_continuation()) write_cell(sgr, cell.content, out, colors_);
    }
    if (row.previous_width > row.width) {
      command::sgr_reset(out);
      sgr = SgrState{};
      for (std::size_t k = row.width; k < row.previous_width; ++k) out.put(' ');
    }
    // Within the last frame's lines a move down never scrolls: cut short
    // by a lower window, the rest of the frame stays on its last line.
    if (!last && row.y + 1 < prev) command::next_line(out, 1);
    else if (!last) next_line(out);
  }
  if (!out.ok()) return out.status();
  viewport_.prev = lines;
  return {};
}

IoResult RendererCore::render_diff(bool cells_only) {
  std::optional<Changes> changes = cells_only ? buffer_.diff() : buffer_.diff_with_raster(std::nullopt);
  if (changes) {
    log::debug(kDiffTarget, "using differential rendering (fullscreen)");
    AddressingWriter cells(writer_, buffer_, origin_col_, origin_row_, colors_);
    for (const CellChange change : *changes) {
      if (change.pos.y >= buffer_.height() || !writer_.ok()) break;
      cells.write(change.pos.x, change.pos.y, *change.cell);
    }
    return writer_.status();
  }

  log::debug(kDiffTarget, "using full rendering (fullscreen)");
  SgrState sgr;
  std::int32_t row = -1;
  for_each_leading_cell(buffer_, writer_, [&](std::uint16_t, std::uint16_t y, const Cell& cell) {
    if (y != row) {
      row = y;
      command::move_to(writer_, origin_col_, static_cast<std::uint16_t>(origin_row_ + y));
    }
    write_cell(sgr, cell.content, writer_, colors_);
  });
  return writer_.status();
}

IoResult RendererCore::render_with_raster(const RasterPlan& plan) {
  AddressingWriter cells(writer_, buffer_, origin_col_, origin_row_, colors_);
  auto visit = [&](std::uint16_t x, std::uint16_t y, const Cell& cell) {
    if (plan.allows_text(buffer_, x, y)) cells.write(x, y, cell);
  };
  if (std::optional<Changes> changes = buffer_.diff_with_raster(plan.change_parameter())) {
    for (const CellChange change : *changes) {
      if (!writer_.ok()) break;
      visit(change.pos.x, change.pos.y, *change.cell);
    }
  } else {
    for_each_leading_cell(buffer_, writer_, visit);
  }
  return writer_.status();
}

void write_inline_raster_cell(InlineRasterContext& context, std::uint16_t x, std::uint16_t y, const Cell& cell) {
  if (y >= context.lines || !context.plan.allows_text(context.buffer, x, y)) return;
  if (cell.content.symbol.is_empty()) return;
  const std::size_t w = output_width(cell.content);
  if (w == 0) return;
  TerminalWriter& out = context.out;
  if (!context.cursor.is_at(x, y)) {
    command::restore_to_line(out, context.saved_line, y);
    command::move_to_column(out, x);
    command::sgr_reset(out);
    context.sgr = SgrState{};
  }
  write_measured_cell(context.sgr, cell.content, w, out, context.colors);
  context.cursor.advance_past(x, y, w, context.buffer.width());
}

}  // namespace vantok::render
