/*
 * Draws a one-row strip of labelled tabs and picks one by key or left press. `spans` works out the
 * cells of each tab for both drawing and hit testing, so a press lands on what is shown. The
 * widget's own `selected` and the stored `picked` can differ; `active_index` settles which tab the
 * keys start from. A pick is stored first and then reported through `on_select`.
 */
#include "vantok/tui/widgets/navigation/tabs.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

using Kind = render::KeyCode::Kind;

}  // namespace

// Tries the stored pick, then `selected`, then the first enabled tab. An id that is disabled or no
// longer present falls through to the next choice. The result is empty when no tab is enabled.
std::optional<std::size_t> Tabs::active_index(const TabsState& state) const {
  const auto enabled_with = [&](const std::optional<std::string>& id) -> std::optional<std::size_t> {
    if (!id) return std::nullopt;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (!tabs[i].disabled && tabs[i].id == *id) return i;
    }
    return std::nullopt;
  };
  if (auto i = enabled_with(state.picked)) return i;
  if (auto i = enabled_with(selected)) return i;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (!tabs[i].disabled) return i;
  }
  return std::nullopt;
}

// Entry i of the result belongs to `tabs[i]`. The result stops where the width runs out, so it can
// be shorter than `tabs`, and tabs without a span are neither drawn nor hit.
std::vector<TabSpan> Tabs::spans(std::uint16_t width, const text::TextMetrics& metrics) const {
  std::vector<TabSpan> out;
  std::uint32_t x = 0;
  for (const Tab& tab : tabs) {
    if (x >= width) break;
    const bool chosen = selected && *selected == tab.id;
    // Brackets and spaces both add two cells, so the strip does not shift when the selection
    // changes.
    std::string text = chosen ? "[" + tab.label + "]" : " " + tab.label + " ";
    text = text::clip_text_to_width(text, metrics, width - x);
    const auto w = static_cast<std::uint16_t>(render::text::display_width_with(metrics.tab_width, metrics.east_asian,
                                                                                text));
    out.push_back(TabSpan{static_cast<std::uint16_t>(x), w, std::move(text)});
    // Leaves one blank cell between tabs. At width 10, "Home" takes 6 cells from 0, the next tab
    // starts at 7, and a 5-cell "[Log]" is clipped to 3.
    x += std::uint32_t{w} + 1;
  }
  return out;
}

void Tabs::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  const render::Style base = convert_style(merge_style(theme.style(PaletteStyle::input), style));
  const render::Style active = convert_style(
      focused ? active_style.value_or(theme.style(PaletteStyle::selected_focused)) : theme.style(PaletteStyle::selected));
  const render::Style inert = convert_style(theme.style(PaletteStyle::input_muted));
  const TabsState& state = ctx.state<TabsState>();
  const std::optional<std::size_t> current = active_index(state);
  const std::vector<TabSpan> drawn = spans(area.width, chunk.buffer().metrics());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Tab& tab = tabs[i];
    // When the stored pick and `selected` differ, both tabs get the active style, while the
    // brackets follow `selected` alone.
    const bool is_active = current == i || (selected && *selected == tab.id);
    // Being disabled outranks being active.
    const render::Style& s = disabled || tab.disabled ? inert : is_active ? active : base;
    (void)chunk.set_string(drawn[i].x, 0, drawn[i].text, s);
  }
}

void Tabs::handle_event(const Event& event, EventCtx& ctx) const {
  if (ctx.phase != EventPhase::Target || widgets::is_key_release(event) || disabled) return;
  if (std::ranges::none_of(tabs, [](const Tab& t) { return !t.disabled; })) return;
  std::optional<std::size_t> hit;
  const auto* mouse = widgets::mouse_of(event);
  const auto* key = widgets::key_press(event);
  // Only keys and the mouse pick; nothing else makes the state.
  if (mouse == nullptr && key == nullptr) return;
  if (mouse != nullptr && widgets::is_left(*mouse, render::MouseEventKind::Press)) {
    const auto p = ctx.pointer_in_bounds(event);
    const auto rect = ctx.bounds_rect();
    if (p && rect && p->row == 0) {
      for (std::size_t i = 0; const TabSpan& span : spans(rect->width, widgets::metrics_of(ctx.theme))) {
        // The gap cell belongs to no tab: a span at 0 with width 6 covers columns 0 to 5, and
        // column 6 hits nothing.
        if (p->column >= span.x && p->column < span.x + span.width && !tabs[i].disabled) hit = i;
        ++i;
      }
    }
  }
  auto& state = ctx.state_mut<TabsState>();
  const std::optional<std::size_t> current = active_index(state);
  if (!current) return;
  std::optional<std::size_t> target;
  if (mouse != nullptr) {
    // Mouse events other than a left press on an enabled tab leave `hit` empty, so they end below
    // as unhandled.
    target = hit;
  } else {
    const auto enabled = [&](std::size_t i) { return !tabs[i].disabled; };
    switch (key->code.kind()) {
      case Kind::Left:
      case Kind::Up:
        // Starting from the current tab means an arrow at the end of the strip still counts as
        // handled. There is no wrap to the other side.
        target = *current;
        // The test runs before the decrement, so from tab 2 the body sees 1 and then 0, and the
        // unsigned index is not used after wrapping.
        for (std::size_t i = *current; i-- > 0;) {
          if (enabled(i)) {
            target = i;
            break;
          }
        }
        break;
      case Kind::Right:
      case Kind::Down:
        target = *current;
        for (std::size_t i = *current + 1; i < tabs.size(); ++i) {
          if (enabled(i)) {
            target = i;
            break;
          }
        }
        break;
      case Kind::Home:
        for (std::size_t i = 0; i < tabs.size() && !target; ++i) {
          if (enabled(i)) target = i;
        }
        break;
      case Kind::End:
        for (std::size_t i = tabs.size(); i-- > 0 && !target;) {
          if (enabled(i)) target = i;
        }
        break;
      case Kind::Enter: target = *current; break;
      case Kind::Char:
        if (key->code.character() == U' ') target = *current;
        break;
      default: break;
    }
  }
  if (!target) return;
  const std::string& id = tabs[*target].id;
  state.picked = id;
  ctx.handled = true;
  // Choosing the tab that is already `selected` sends no message, though the pick is stored and
  // the event handled. The test is against `selected`, not the previous pick, so an owner that has
  // not taken over a pick is told again when it is repeated.
  if (selected && *selected == id) return;
  if (on_select) widgets::emit(ctx, on_select(id));
}

SizeSpec Tabs::size_spec() const {
  std::uint64_t sum = 0;
  for (const Tab& tab : tabs) sum += render::text::display_width(tab.label) + 3;
  if (!tabs.empty()) sum += tabs.size() - 1;
  // Keeps a strip without tabs one cell wide.
  const std::uint16_t width = std::max<std::uint16_t>(cells::cap(sum), 1);
  return SizeSpec{std::nullopt, std::nullopt, 1, width, 1};
}

MeasuredSize Tabs::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}

// Refuses focus when nothing can be picked, in line with the early returns in `handle_event`.
FocusPolicy Tabs::focus_policy() const {
  const bool any = std::ranges::any_of(tabs, [](const Tab& t) { return !t.disabled; });
  return !disabled && any ? FocusPolicy::focusable_list() : FocusPolicy::none();
}

std::optional<std::string_view> Tabs::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

}  // namespace vantok::tui
