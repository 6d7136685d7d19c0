/*
 * Measures a block of text and paints it. Layout asks for sizes through size_hint_in and measure,
 * which share declaration and take their text metrics from the theme; render takes its metrics
 * from the chunk's buffer and wraps the text again at the width it was given. No lines are kept
 * between the two steps, so a change to how one of them wraps has to be made in the other as well.
 */
#include "vantok/tui/widgets/label.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

text::TextMetrics metrics_of(const Theme* theme) {
  return theme != nullptr ? text::TextMetrics{theme->tab_width, theme->cjk} : text::TextMetrics{};
}


}  // namespace

SizeSpec Label::declaration(const text::TextMetrics& metrics) const {
  if (size_) return *size_;
  const text::TextSize size = text::measure(text_, tab_width_, metrics);
  // Unwrapped text has a single size, so its width and line count fill both pairs. Wrapped text
  // states no such width, only the narrowest one it can wrap to, and size.lines counts lines
  // before wrapping; the height after wrapping comes from measure.
  if (wrap_ == text::WrapMode::Off) return SizeSpec{std::nullopt, size.width, size.lines, size.width, size.lines};
  return SizeSpec{std::nullopt, std::nullopt, std::nullopt, text::min_wrap_width(text_, tab_width_, wrap_, metrics),
                  size.lines};
}

SizeHint Label::size_hint_in(const LayoutCtx& ctx) const {
  return SizeHint::from_spec(declaration(metrics_of(ctx.theme)));
}

MeasuredSize Label::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const text::TextMetrics metrics = metrics_of(ctx.theme);
  const text::TextSize natural = text::measure(text_, tab_width_, metrics);
  MeasuredSize content{natural.width, natural.lines};
  if (wrap_ != text::WrapMode::Off && available.width.kind() != AxisLimit::Kind::Unbounded) {
    // With a limit of 10 cells and a longest wrapped line of 7, an exact limit gives width 10 and
    // the other kind gives 7. The height is the number of wrapped lines in both cases.
    const std::uint16_t n = available.width.value();
    const std::vector<std::string> lines = text::wrap(text_, tab_width_, wrap_, n, metrics);
    const bool exact = available.width.kind() == AxisLimit::Kind::Exactly;
    content = {exact ? n : std::min(n, text::max_width(lines, metrics)), cells::cap(lines.size())};
  }
  // A fixed declared size wins over the text's; the standard rule does the rest.
  const SizeHint hint = SizeHint::from_spec(declaration(metrics));
  return measure_preferred(hint, available,
                           {hint.fixed_width.value_or(content.width), hint.fixed_height.value_or(content.height)});
}

void Label::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.is_empty()) return;
  ThemeStyle style = ctx.theme->style(PaletteStyle::text);
  if (fg_) style.fg = fg_;
  if (bg_) style.bg = bg_;
  // Zero means not set, so a label can replace the theme's modifiers but not clear them.
  if (modifiers_ != 0) style.modifiers = modifiers_;
  const render::Style cell_style = convert_style(style);

  const text::TextMetrics metrics = chunk.buffer().metrics();
  auto draw_lines = [&](std::span<const std::string_view> lines) {
    const std::uint16_t n = cells::cap(lines.size());
    // Two lines in a height of 5 start at row 1 for Middle and row 3 for Bottom. With more lines
    // than rows, top stays 0 and the last lines are cut off, whatever the alignment.
    std::uint16_t top = 0;
    if (n < area.height) {
      if (v_align_ == VAlign::Middle) top = static_cast<std::uint16_t>((area.height - n) / 2);
      if (v_align_ == VAlign::Bottom) top = static_cast<std::uint16_t>(area.height - n);
    }
    for (std::size_t i = 0; i < lines.size() && top + i < area.height; ++i) {
      // Lines are aligned one by one: 4 columns in a width of 10 start at 3 when centred and at 6
      // on the right. A line that fills or exceeds the width starts at 0.
      const std::uint16_t d = text::width_u16(lines[i], metrics);
      std::uint16_t x = 0;
      if (d < area.width) {
        if (h_align_ == HAlign::Center) x = static_cast<std::uint16_t>((area.width - d) / 2);
        if (h_align_ == HAlign::Right) x = static_cast<std::uint16_t>(area.width - d);
      }
      (void)chunk.set_string(x, static_cast<std::uint16_t>(top + i), lines[i], cell_style);
    }
  };
  // One unwrapped line without line breaks or tabs is the text itself.
  if (wrap_ == text::WrapMode::Off && !text_.empty() && text_.find_first_of("\n\r\t") == std::string::npos) {
    const std::string_view line = text_;
    draw_lines(std::span(&line, 1));
    return;
  }
  const std::vector<std::string> wrapped = text::wrap(text_, tab_width_, wrap_, area.width, metrics);
  // These views point into wrapped, which has to outlive draw_lines.
  std::vector<std::string_view> lines(wrapped.begin(), wrapped.end());
  draw_lines(lines);
}

}  // namespace vantok::tui
