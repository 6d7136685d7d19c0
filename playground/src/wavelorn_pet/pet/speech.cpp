/*
 * Decides which line the pet shows, where its bubble goes and how it is drawn. Each frame
 * layout_bubble advances the timers in Speech, picks the line and asks bubble_geometry for a box
 * beside the whale. Speech keeps the newest line apart from the one on screen, so a new line can
 * wait for its turn. SpeechBubble::draw then paints the result into a chunk and does not use x and
 * y, so the caller must have placed the chunk there.
 */
#include "wavelorn_pet/pet/speech.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/drawing.hpp"
#include "wavelorn_pet/pet/box_colour.hpp"

namespace vantok::playground::wavelorn_pet {
SpeechBubble bubble_geometry(std::string_view text, const render::Rect& whale, std::uint16_t cols, std::uint16_t rows) {
  SpeechBubble b;
  b.text = text;
  const std::size_t t = render::text::display_width(text);
  // The box adds a border and a blank on each side. The first test keeps t + 4 within 16 bits, and
  // the second leaves at least one screen column free.
  if (t >= 65532 || t + 4 >= cols) return b;
  const std::int64_t col = std::int64_t{whale.x} + 1, row = std::int64_t{whale.y} + 1;
  // Free rows on either side of the whale. With 24 rows, y 10 and height 8 there are 10 above and
  // 6 below.
  const std::int64_t above = row - 1, below = std::int64_t{rows} + 1 - row - whale.height;
  // The one-row form is used only when neither side has three rows. With 2 above and 5 below, the
  // full box goes below.
  const std::int64_t height = std::max(above, below) < 3 ? 1 : 3;
  std::int64_t top;
  if (above >= height) {
    top = row - height;
    b.side = SpeechBubble::Above;
  } else if (below >= height) {
    top = row + whale.height;
    b.side = SpeechBubble::Below;
  } else {
    return b;
  }
  const std::int64_t width = static_cast<std::int64_t>(t) + 4;
  const std::int64_t centre = col + whale.width / 2, half = width / 2;
  // Centres the box and keeps it on the screen. With 80 columns, a whale at x 40 of width 20 and a
  // text of 10, centre is 51, left 44 and the tail 7.
  const std::int64_t left = centre <= half ? 1 : std::min(centre - half, std::int64_t{cols} - width);
  // Limited to 1..width - 2 so that the tail never replaces a corner.
  const std::int64_t tail = centre == left ? 1 : std::min(centre - left, width - 2);
  b.x = static_cast<std::uint16_t>(left - 1);
  b.y = static_cast<std::uint16_t>(top - 1);
  b.width = static_cast<std::uint16_t>(width);
  b.height = static_cast<std::uint16_t>(height);
  b.tail_column = static_cast<std::uint16_t>(tail);
  return b;
}

SpeechBubble layout_bubble(Speech& speech, const render::Rect& whale, std::uint16_t cols, std::uint16_t rows,
                           tui::Instant now) {
  if (speech.deadline && now >= *speech.deadline) {
    speech.current.reset();
    speech.deadline.reset();
  }
  // The line on show keeps its minimum time even if current has changed or expired.
  const bool holding = speech.show_until && now < *speech.show_until && speech.shown;
  const std::optional<std::string_view> text = holding ? speech.shown : speech.current;
  SpeechBubble b = text ? bubble_geometry(*text, whale, cols, rows) : SpeechBubble{};
  if (b.side == SpeechBubble::None) {
    // The current line keeps its deadline and may fit on a later frame.
    speech.shown.reset();
    speech.show_until.reset();
    return b;
  }
  // The life restarts when a line first appears, so waiting costs it nothing. If B is said 0.2 s
  // after A appeared, it shows at 1.5 s and lasts until 4.5 s.
  if (speech.shown != text) {
    speech.shown = text;
    speech.show_until = now + kSpeechMinimum;
    speech.say(*text, now);
  }
  return b;
}

render::RenderResult<render::Size> SpeechBubble::draw(render::Chunk& chunk) const {
  const render::Rect& area = chunk.area();
  auto box = chunk.from_area({area.x, area.y, width, height});
  if (!box) return std::unexpected(box.error());
  // Light words on a dark ground of the bubble's own: they read on a light
  // terminal too, and on a dark one the box looks as it always did.
  const tui::TuiColor ground = tui::TuiColor::indexed(kBubbleGround);
  const render::Style border = pen(tui::TuiColor::indexed(116), ground);
  const render::Style words = pen(tui::TuiColor::indexed(195), ground);
  box->fill(0, 0, width, height, U' ', border);
  if (height == 1) {
    // The rounded set's vertical glyph, or its ASCII fallback where box
    // glyphs are not one column wide.
    const bool box_glyphs = render::text::display_width_with(box->buffer().tab_width(), box->buffer().cjk(), "─") == 1;
    const char32_t vertical = box_glyphs ? U'│' : U'|';
    if (auto r = box->set_char(0, 0, vertical, border); !r) return std::unexpected(r.error());
    if (auto r = box->set_char(width - 1, 0, vertical, border); !r) return std::unexpected(r.error());
  } else {
    tui::draw_border(*box, tui::BorderKind::Rounded, border);
    const char32_t tail = side == Above ? U'▾' : U'▴';
    // Overwrites one border cell, so it has to follow draw_border.
    if (auto r = box->set_char(tail_column, side == Above ? height - 1 : 0, tail, border); !r) {
      return std::unexpected(r.error());
    }
  }
  // Halving the height gives row 0 of the one-row box and row 1 of the full one.
  if (auto r = box->set_string(2, height / 2, text, words); !r) return std::unexpected(r.error());
  return render::Size{width, height};
}

}  // namespace vantok::playground::wavelorn_pet
