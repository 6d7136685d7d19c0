/*
 * Builds the small widgets that desk pages put together, plus the header row they sit under. Each
 * function takes plain values or the app state and returns a fresh widget by value, so nothing is
 * kept between calls. Text goes through text_label, which the fixed and wrapped labels extend with
 * a measured size. Button handlers change no state themselves; they return a DeskMsg for the app
 * to act on.
 */
#include "desk/ui/pieces.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <vantok/tui/easing.hpp>
#include <vantok/tui/text.hpp>
#include <vantok/tui/widgets/button.hpp>

#include "desk/msg.hpp"

namespace vantok::playground::desk {
namespace {

constexpr std::uint16_t kLabelTabWidth = 4;
constexpr Millis kEntrance{550};

}  // namespace

std::string_view page_title(std::string_view id) {
  // An unknown id yields no position, so the title falls back to the first page's rather than
  // failing.
  const std::optional<std::size_t> at = page_position(id);
  return at ? kPages[*at].title : kPages[0].title;
}

tui::Container desk_header(const DeskApp& app, const DeskPalette& palette) {
  using tui::Button;
  using tui::ButtonVariant;
  tui::Container row(tui::FlexDirection::Row);
  row.gap = 1;
  row.align = tui::AlignItems::Center;
  return std::move(row)
      .child(text_label(fmt::format("  studio  /  {}", page_title(app.page)), palette.muted))
      .child(growing_spacer())
      .child(Button("◇ Float").key("float").variant(ButtonVariant::Outline).on_click([] {
        return DeskMsg{msg::Desk{desktop_msg::ToggleDesk{}}};
      }))
      .child(Button("⌕  Commands").key("commands").variant(ButtonVariant::Outline).on_click([] {
        return DeskMsg{msg::OpenModal{DeskModal::Commands}};
      }))
      .child(Button(std::string(palette_name(app.theme))).key("theme").variant(ButtonVariant::Secondary).on_click([] {
        return DeskMsg{msg::CycleTheme{}};
      }))
      .child(Button("+ New flow").key("new").variant(ButtonVariant::Primary).on_click([] {
        return DeskMsg{msg::OpenModal{DeskModal::NewFlow}};
      }));
}

tui::Container page_heading(const DeskPalette& palette, std::string headline, std::string line) {
  tui::Container column(tui::FlexDirection::Column);
  column.gap = 1;
  return std::move(column)
      .child(text_label(std::move(headline), palette.ink, true))
      .child(text_label(std::move(line), palette.muted));
}

tui::Spacer spacer_line() { return tui::Spacer(tui::SizeSpec{std::nullopt, std::nullopt, 1, 0, 1}); }

tui::Spacer growing_spacer() { return tui::Spacer(tui::SizeSpec{1.0F, std::nullopt, std::nullopt, 0, 0}); }

tui::Label text_label(std::string text, tui::TuiColor color, bool bold) {
  return tui::Label(std::move(text)).fg(color).modifiers(bold ? tui::ThemeStyle::BOLD : 0);
}

tui::Label fixed_label(std::string text, tui::TuiColor color) {
  // Measure before the next statement moves `text` away. The label gets the same tab width as the
  // measurement, or text with tabs would not fit its fixed size.
  const tui::text::TextSize size = tui::text::measure(text, kLabelTabWidth, tui::text::TextMetrics{});
  return text_label(std::move(text), color)
      .tab_width(kLabelTabWidth)
      .size(tui::SizeSpec{std::nullopt, size.width, size.lines, size.width, size.lines});
}

tui::Label wrapped_label(std::string text, tui::TuiColor color) {
  const tui::text::TextSize size = tui::text::measure(text, kLabelTabWidth, tui::text::TextMetrics{});
  // The width is left open, so a narrow container can shrink the label and make it wrap, while the
  // height stays at two rows.
  return text_label(std::move(text), color)
      .wrap(tui::text::WrapMode::Word)
      .size(tui::SizeSpec{std::nullopt, std::nullopt, 2, size.width, 2});
}

tui::Panel desk_panel(const DeskPalette& palette, std::string title) {
  return tui::Panel()
      .title(std::move(title))
      .border(tui::BorderKind::Rounded)
      .padding(0, 2, 0, 2)
      .gap(0)
      .style(tui::ThemeStyle{palette.ink, palette.surface, 0})
      .border_style(tui::ThemeStyle{palette.accent, std::nullopt, 0});
}

tui::Timeline entrance(bool quiet, Millis delay) {
  // Quiet mode zeroes the delay as well as the duration, so nothing waits. Otherwise a delay of
  // 100 ms ends the entrance at 650 ms.
  const tui::Animation animation{quiet ? tui::Duration{0} : tui::Duration{kEntrance},
                                 quiet ? tui::Duration{0} : tui::Duration{delay},
                                 tui::Easing::cubic_bezier(0.22, 1, 0.36, 1)};
  return tui::Timeline::step(animation, tui::StepEffect::code(0));
}

tui::AnimatedBox desk_card(bool quiet, std::string key, Millis delay, tui::Panel panel) {
  // The exit uses the delay too: a card that entered 100 ms late also waits 100 ms before it
  // starts to leave.
  return tui::AnimatedBox(std::move(panel)).key(std::move(key)).enter(entrance(quiet, delay)).exit(entrance(quiet, delay));
}

}  // namespace vantok::playground::desk
