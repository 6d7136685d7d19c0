/*
 * Builds the HUD's widget tree from the model and keeps no state between calls. hud_view stacks
 * the header, the tab row and the active tab's content in one panel; the header's text and colour
 * come from status_line. Buttons, checkboxes and the tree carry handlers that return a HudMessage,
 * so a click changes nothing here and takes effect when hud_update applies the message. The file
 * tree is built for the other tabs too, which retain it instead of showing it.
 */
#include "hud/view.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "hud/message.hpp"
#include "hud/quick_macros.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/checkbox.hpp"
#include "vantok/tui/widgets/collections/file_explorer.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/panel.hpp"

namespace vantok::playground::hud {
namespace {

using tui::Button;
using tui::ButtonVariant;
using tui::Container;
using tui::FlexDirection;
using tui::Label;
using tui::TuiColor;

// One frame per tick, chosen by the tick modulo the array's size. Each is a single character, so
// the text after it does not shift.
constexpr std::array<std::string_view, 8> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧"};

constexpr TuiColor kReady = TuiColor::rgb(0x78, 0xD2, 0xB4);
constexpr TuiColor kEditing = TuiColor::rgb(0x8C, 0xBE, 0xFF);
constexpr TuiColor kRunning = TuiColor::rgb(0xF5, 0xC8, 0x5F);
constexpr TuiColor kPassed = TuiColor::rgb(0x6E, 0xE8, 0xA5);
constexpr TuiColor kFailed = TuiColor::rgb(0xFF, 0x76, 0x80);
constexpr TuiColor kNotice = TuiColor::rgb(0x96, 0xD7, 0xFF);
constexpr TuiColor kSelection = TuiColor::rgb(0xA5, 0xB2, 0xCD);
constexpr TuiColor kAllClear = TuiColor::rgb(0x6E, 0xE8, 0xA5);
constexpr TuiColor kQuickHint = TuiColor::rgb(0x91, 0xA0, 0xBE);
// Border and title: the theme's border grey would leave the title, the
// handle that drags the box, too faint on the panel's navy.
constexpr TuiColor kFrame = TuiColor::rgb(0xA9, 0xB1, 0xD6);

// Seconds with one decimal, in single precision as the status has always shown them.
float seconds(std::chrono::nanoseconds span) {
  // Split so that the fraction is converted on its own: 12.34 s becomes 12 + 340000000 / 1e9.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
  return static_cast<float>(whole.count()) + static_cast<float>((span - whole).count()) / 1e9F;
}

HudMessage message(HudMessage::Variant value) { return HudMessage{std::move(value)}; }

// The HUD is worked with the mouse only: keys belong to the shell.
Button button(std::string label, ButtonVariant variant, HudMessage::Variant on_press) {
  // The closure owns the message and hands out a copy per click, so the same button can be pressed
  // again.
  return Button(std::move(label)).variant(variant).focusable(false).on_click([m = std::move(on_press)] {
    return message(m);
  });
}

// Plain buttons are one row; bordered ones three.
Button button(std::string label, bool plain, HudMessage::Variant on_press) {
  // In the tab row `plain` is true for the active tab, which is how it stands out from the
  // bordered ones.
  return button(std::move(label), plain ? ButtonVariant::Primary : ButtonVariant::Outline, std::move(on_press));
}

Container row(std::uint16_t gap) {
  Container c(FlexDirection::Row);
  c.gap = gap;
  return c;
}

tui::SizeSpec fixed(std::uint16_t width, std::uint16_t height) {
  return tui::SizeSpec{std::nullopt, width, height, width, height};
}

Container header(const HudState& state) {
  // The clock is read while the view is built, so a running command's time moves on with every
  // rebuild; the ticks that turn the spinner cause these.
  StatusLine status = status_line(state.status, state.tick, state.clock->now());
  // Each newline in the text adds a row to the label, so one newline gives 2. This must be counted
  // before the text is moved into the label below.
  const auto lines = static_cast<std::uint16_t>(std::ranges::count(status.text, '\n') + 1);
  return row(0)
      .child(Label(std::move(status.text)).fg(status.color).size(fixed(38, lines)))
      .child(button("×", false, HudMessage::ClearStatus{}));
}

Container tab_row(const HudState& state) {
  // Counts the whole list, including tasks past the kShownTasks that the tab displays.
  const auto done = std::ranges::count_if(state.tasks, [](const HudTask& t) { return t.done; });
  return row(1)
      .child(button("Files", state.tab == HudTab::Files, HudMessage::SelectTab{HudTab::Files}))
      .child(button(fmt::format("Tasks {}/{}", done, state.tasks.size()), state.tab == HudTab::Tasks,
                    HudMessage::SelectTab{HudTab::Tasks}))
      .child(button("Quick", state.tab == HudTab::Quick, HudMessage::SelectTab{HudTab::Quick}));
}

tui::FileExplorer file_tree(const HudState& state) {
  // The tree is given a single top entry, node 0, the working directory.
  tui::FileExplorer tree({state.tree_item(0)});
  // The key is the same whether the tree is shown or only retained, so both count as one tree when
  // the tab changes.
  tree.stable_key = "hud-files";
  // Eight rows would leave none for the "cd here" row in the 16-row box.
  tree.height = 7;
  // Ids travel as the text the tree reports; the update parses them and drops those that are no
  // valid index.
  tree.on_highlight = tui::handler<std::string>([](std::string id) { return message(HudMessage::SelectNode{std::move(id)}); });
  tree.on_expand = tui::handler<std::string>([](std::string id) { return message(HudMessage::ExpandNode{std::move(id)}); });
  return tree;
}

Container files_tab(const HudState& state) {
  const HudNode& selected = state.nodes[state.selected];
  // A notice takes the place of the selected node's name until an update resets it. Both are cut
  // to 22 characters to share the row with the button.
  Label footer = state.notice ? Label(truncate_chars(*state.notice, 22)).fg(kNotice)
                              : Label(truncate_chars(node_label(selected), 22)).fg(kSelection);
  // The button is disabled under the same two conditions that the update checks again when
  // CdSelected arrives, since the state may change between drawing and click.
  Container cd_row = row(1)
                         .child(button("cd here", true, HudMessage::CdSelected{}).disabled(!selected.is_dir || state.busy))
                         .child(std::move(footer));
  return Container(FlexDirection::Column).child(file_tree(state)).child(std::move(cd_row));
}

Container tasks_tab(const HudState& state) {
  Container column(FlexDirection::Column);
  if (state.tasks.empty()) column = std::move(column).child(Label("All clear! Nice work.").fg(kAllClear));
  // The list is shown from its start without filtering, so `i` is also the index in state.tasks
  // that SetTaskDone needs. The handler captures it by value because it outlives the loop.
  for (std::size_t i = 0; i < std::min(state.tasks.size(), kShownTasks); ++i) {
    const HudTask& task = state.tasks[i];
    column = std::move(column).child(tui::Checkbox(truncate_chars(task.label, 34), task.done).on_toggle([i](bool done) {
      return message(HudMessage::SetTaskDone{i, done});
    }));
  }
  // Looks at all tasks, not just the shown ones: with nine tasks and only the ninth done, the
  // button is enabled although no visible box is ticked.
  const bool any_done = std::ranges::any_of(state.tasks, [](const HudTask& t) { return t.done; });
  return std::move(column).child(row(1)
                                     .child(button("Clear done", true, HudMessage::ClearDone{}).disabled(!any_done))
                                     .child(button("Reset", false, HudMessage::ResetTasks{})));
}

Container quick_tab(const HudState& state) {
  Container column = Container(FlexDirection::Column).child(Label("One-click commands injected into shell:").fg(kQuickHint));
  for (const QuickMacro& macro : kQuickMacros) {
    // With no macro sent the optional is empty and equals no name, so every button keeps its
    // normal label and look.
    const bool sent = state.sent_macro == macro.name;
    std::string label = sent ? fmt::format("✓ Sent: {}", macro.label) : std::string(macro.label);
    // Five bordered buttons would need 15 of the box's 8 content rows: the
    // others are one row too, in the secondary look.
    column = std::move(column).child(button(std::move(label), sent ? ButtonVariant::Primary : ButtonVariant::Secondary,
                                            HudMessage::RunMacro{std::string(macro.name), std::string(macro.text)}));
  }
  return column;
}

// The other tabs keep the tree mounted, out of sight, so its expansion and
// active row are still there when the files come back.
Container with_tree_kept(Container tab, const HudState& state) {
  tab.retained_list.push_back(tui::box_widget(file_tree(state)));
  return tab;
}

Container content(const HudState& state) {
  switch (state.tab) {
    case HudTab::Files: return files_tab(state);
    case HudTab::Tasks: return with_tree_kept(tasks_tab(state), state);
    case HudTab::Quick: return with_tree_kept(quick_tab(state), state);
    // Count is not a tab. Naming it instead of adding a default lets the compiler warn when a new
    // tab is not handled here.
    case HudTab::Count: break;
  }
  return Container(FlexDirection::Column);
}

}  // namespace

StatusLine status_line(const ShellStatus& status, std::uint64_t tick, render::Instant now) {
  if (std::holds_alternative<ShellStatus::Ready>(status.value)) return {"● Shell ready · Ctrl+] exit", kReady};
  if (std::holds_alternative<ShellStatus::Editing>(status.value)) return {"✎ Editing command…", kEditing};
  if (const auto* running = std::get_if<ShellStatus::Running>(&status.value)) {
    // Measured from the start the update stored, to the `now` passed in, so a clock moved by hand
    // gives a fixed text.
    const auto elapsed = render::saturating_elapsed(now, running->started);
    return {fmt::format("{} {}  {:.1f}s", kSpinner[tick % kSpinner.size()], truncate_chars(running->command, 24),
                        seconds(elapsed)),
            kRunning};
  }
  // The three other alternatives have returned by now, so this get finds Finished.
  const auto& finished = std::get<ShellStatus::Finished>(status.value);
  if (finished.exit_code == 0) {
    return {fmt::format("✔ {}  {:.1f}s", truncate_chars(finished.command, 24), seconds(finished.elapsed)), kPassed};
  }
  // The command gets 20 characters here instead of 24: the exit code, up to three digits, and its
  // space use the other four.
  return {fmt::format("✘ {} {}  {:.1f}s", finished.exit_code, truncate_chars(finished.command, 20),
                      seconds(finished.elapsed)),
          kFailed};
}

tui::WidgetBox hud_view(const HudState& state) {
  return tui::box_widget(tui::Panel()
                             .title(std::string(kHudTitle))
                             .border(tui::BorderKind::Rounded)
                             .border_style(tui::ThemeStyle{kFrame, std::nullopt, 0})
                             .padding(0, 1, 0, 1)
                             .gap(0)
                             .child(header(state))
                             .child(tab_row(state))
                             .child(content(state)));
}

}  // namespace vantok::playground::hud
