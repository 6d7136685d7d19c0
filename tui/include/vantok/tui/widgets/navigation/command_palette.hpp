/*
 * Splits a palette into a widget, which holds the entries, options and handlers, and a separate
 * state with the query, selection and scroll position. Matching turns the query into a list of
 * indices into the widget's entries, and the selection lookups work on that list. Such a list
 * therefore holds only for the same entries and query, and must be computed again when either
 * changes.
 */
#pragma once
// A searchable list of commands: a bordered box with an optional title, a
// prompt line holding the query, a separator and the matching entries, best
// match first, one of them highlighted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

struct PaletteEntry {
  std::string id;
  std::string title;
  std::vector<std::string> keywords;
  bool disabled = false;

  // The entry starts enabled and without keywords; set those fields afterwards if needed.
  static PaletteEntry create(std::string id, std::string title) {
    return PaletteEntry{std::move(id), std::move(title), {}, false};
  }
};

struct CommandPaletteState {
  static constexpr std::string_view type_name =
      "vantok_tui::widgets::navigation::command_palette::CommandPaletteState";
  std::string query;
  std::optional<std::string> selected;
  std::size_t scroll = 0;
};

class CommandPalette final : public WidgetOf<CommandPalette> {
 public:
  // In the initializer the outer name is the member and the inner one the parameter, so the
  // argument is moved into the widget.
  explicit CommandPalette(std::vector<PaletteEntry> entries) : entries(std::move(entries)) {}

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  SizeHint size_hint() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  // Indices of the enabled entries matching the query, best score first,
  // ties in base order.
  std::vector<std::size_t> filtered(std::string_view query) const;
  // An empty result stands apart from a score of 0, so test the optional itself, not the number.
  static std::optional<std::size_t> score_entry(const PaletteEntry& entry, std::string_view query, bool fuzzy);
  // Takes the state as const and leaves the selection alone, whereas resolve_selection() takes it
  // mutable.
  std::optional<std::size_t> find_selection(const CommandPaletteState& state,
                                            const std::vector<std::size_t>& list) const;
  std::optional<std::size_t> resolve_selection(CommandPaletteState& state, const std::vector<std::size_t>& list) const;
  std::uint16_t preferred_width() const;
  // Title, prompt and separator make 3 rows, or 2 without a title. An empty string still counts as
  // a title; only an empty optional drops the row.
  std::uint16_t header_rows() const { return title ? 3 : 2; }
  std::size_t page_size() const;

  std::vector<PaletteEntry> entries;
  std::string prompt = ">";
  std::string placeholder = "Type to search commands";
  std::string empty_text = "No matching commands";
  std::optional<std::string> title = std::string("Command Palette");
  std::optional<std::string> stable_key;
  Handler<std::string> on_highlight;
  Handler<std::string> on_select;
  Handler<> on_close;
  std::uint16_t rows = 10;
  bool disabled = false;
  bool fuzzy = true;
  BorderKind border = BorderKind::Double;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> highlight_style;

 private:
  void handle_key(const render::KeyEvent& key, EventCtx& ctx) const;
  void handle_mouse(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx) const;
};

}  // namespace vantok::tui
