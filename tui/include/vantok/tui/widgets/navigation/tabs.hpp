#pragma once
// A one-row strip of tab labels; the user picks one with the arrow keys,
// Home, End, Enter, space or a click. The last pick is remembered until the
// app answers with its own `selected`.

#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

struct Tab {
  std::string id;
  std::string label;
  bool disabled = false;
};

struct TabsState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::navigation::tabs::TabsState";
  std::optional<std::string> picked;
};

// Where one tab is drawn: its first column and the columns its text takes.
struct TabSpan {
  std::uint16_t x = 0;
  std::uint16_t width = 0;
  std::string text;
};

class Tabs final : public WidgetOf<Tabs> {
 public:
  Tabs() = default;
  explicit Tabs(std::vector<Tab> tabs) : tabs(std::move(tabs)) {}

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  std::optional<std::size_t> active_index(const TabsState& state) const;
  // The drawn geometry in a strip `width` columns wide: the hit test uses
  // it too, so a click lands on the tab drawn under the pointer.
  std::vector<TabSpan> spans(std::uint16_t width, const text::TextMetrics& metrics) const;

  std::vector<Tab> tabs;
  std::optional<std::string> selected;
  std::optional<std::string> stable_key;
  Handler<std::string> on_select;
  bool disabled = false;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> active_style;
};

}  // namespace vantok::tui
