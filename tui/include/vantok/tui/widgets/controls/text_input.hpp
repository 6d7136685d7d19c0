#pragma once
// The one-line editable text field, controlled by the app: `value` comes in
// on every rebuild, edits go out through `on_change` and Enter through
// `on_submit`. Cursor, selection, scroll and the drag flag live in the
// widget's `TextInputState`. Also `draw_text_span`, one line of text drawn
// through a column window with a highlighted byte range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vantok/render/chunk.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

enum class TextInputVariant : std::uint8_t { Boxed = 0, Underlined = 1, Masked = 2 };

struct TextInputState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::controls::text_input::TextInputState";
  std::optional<std::size_t> anchor;
  std::optional<std::string> text;  // none: the widget's value
  std::size_t cursor = 0;
  std::size_t scroll = 0;
  bool dragging = false;
};

using ByteRange = std::pair<std::size_t, std::size_t>;

// Graphemes of `text` covering columns [scroll, scroll + width) at (x, y);
// those whose offset + `base` lies in `selection` take the selection style
// over `style`. A grapheme cut by the window, and a tab, become spaces.
void draw_text_span(render::Chunk& chunk, std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t base,
                    std::optional<ByteRange> selection, std::size_t scroll, std::size_t width,
                    const ThemeStyle& style, const ThemeStyle& selection_style);

// One line of the border kind along the chunk's bottom row.
void draw_underline(render::Chunk& chunk, BorderKind kind, const render::Style& style);

class TextInput final : public WidgetOf<TextInput> {
 public:
  TextInput() = default;
  explicit TextInput(std::string value) : value(std::move(value)) {}

  void sync_state(SyncCtx& ctx) const override;
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  bool update_transitions(TransitionCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  // The scroll that keeps the cursor's column inside `width` columns.
  static std::size_t scroll_for_cursor(std::string_view text, std::size_t cursor, std::size_t scroll,
                                       std::size_t width, const text::TextMetrics& metrics, TextInputVariant variant);

  std::uint16_t inset() const { return variant == TextInputVariant::Underlined ? 1 : 2; }
  std::uint16_t inner_width(std::uint16_t width) const;

  std::string value;
  std::optional<std::string> placeholder;
  std::optional<std::string> stable_key;
  Handler<std::string> on_change;
  Handler<std::string> on_submit;
  bool disabled = false;
  TextInputVariant variant = TextInputVariant::Boxed;
  BorderKind border = BorderKind::Plain;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> focus_style;

 private:
  bool position_cursor(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx, TextInputState& state,
                       std::size_t origin) const;
};

}  // namespace vantok::tui
