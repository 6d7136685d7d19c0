/*
 * Builds the two modal contents from scratch on each call. Neither keeps state: choices, typing
 * and closing leave as DeskMsg values, and the dialog shows whatever name the app holds when it is
 * built.
 */
#include "desk/ui/modal.hpp"

#include <vantok/tui/text.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/controls/text_input.hpp>

#include "desk/msg.hpp"
#include "desk/ui/lists.hpp"

namespace vantok::playground::desk {

std::vector<tui::PaletteEntry> command_entries() {
  // Pages and commands end up in one list, and RunCommand carries just the chosen id. A page id
  // must therefore differ from the command ids below, or the two entries could not be told apart.
  std::vector<tui::PaletteEntry> entries = page_palette_entries();
  // Both literals of a pair decay to const char*, so the pairs share one type despite their
  // different lengths and the braced list can be deduced.
  for (const auto& [id, label] : {std::pair{"new", "Create a new flow"}, std::pair{"run", "Run selected flow"},
                                  std::pair{"theme", "Change color palette"}, std::pair{"quiet", "Toggle reduced motion"},
                                  std::pair{"desk-windows", "Toggle floating windows / F5"},
                                  std::pair{"quit", "Leave Nimbra"}}) {
    entries.push_back(tui::PaletteEntry::create(id, label));
  }
  return entries;
}

tui::CommandPalette command_palette() {
  tui::CommandPalette palette(command_entries());
  palette.stable_key = "palette";
  palette.rows = kPaletteRows;
  palette.title = "  Go somewhere. Make something.";
  palette.placeholder = "Search pages or actions...";
  palette.on_select = tui::handler<std::string>([](std::string id) { return DeskMsg{msg::RunCommand{std::move(id)}}; });
  palette.on_close = tui::handler<>([] { return DeskMsg{msg::CloseModal{}}; });
  return palette;
}

tui::Panel new_flow_dialog(const DeskApp& app, const DeskPalette& palette) {
  // The field starts from the app's text and reports each change as SetFlowName, so the app's copy
  // is the one that counts.
  tui::TextInput name(app.new_flow_name);
  name.stable_key = "flow-name";
  name.placeholder = "Give your flow a name...";
  name.on_change = tui::handler<std::string>([](std::string text) { return DeskMsg{msg::SetFlowName{std::move(text)}}; });
  tui::Container buttons(tui::FlexDirection::Row);
  buttons.gap = 2;
  // The create button tests a trimmed copy: three spaces trim to nothing and leave it disabled,
  // while " a " enables it. The stored name is not trimmed here, and CreateFlow carries no text,
  // so the name has to be taken from the app.
  return tui::Panel()
      .key("new-flow")
      .title("  A fresh little beginning")
      .title_style(tui::ThemeStyle{palette.muted, std::nullopt, 0})
      .border(tui::BorderKind::Rounded)
      .padding(1, 1, 1, 1)
      .gap(1)
      .style(tui::ThemeStyle{palette.ink, palette.surface, 0})
      .child(text_label("What would you like to automate?", palette.ink, true))
      .child(std::move(name))
      .child(text_label("On-demand trigger · lives in this session", palette.muted))
      .child(std::move(buttons)
                 .child(tui::Button("Cancel").key("cancel").variant(tui::ButtonVariant::Secondary).on_click([] {
                   return DeskMsg{msg::CloseModal{}};
                 }))
                 .child(tui::Button("Create flow  >")
                            .key("create")
                            .variant(tui::ButtonVariant::Primary)
                            .disabled(tui::text::trim(app.new_flow_name).empty())
                            .on_click([] { return DeskMsg{msg::CreateFlow{}}; })));
}

}  // namespace vantok::playground::desk
