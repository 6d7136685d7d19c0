/*
 * Turns a NotebookState into a widget tree and key presses into notebook messages. view_notebook
 * stacks the input row, an optional status line and either the grid or the single plot, and
 * notebook_view_closure wraps that column in NotebookKeys. Nothing here changes the state: the
 * editor and the key handler only emit messages, and the next view shows their effect. The frozen
 * and clearing flags select the static and the blanked form of the same cell.
 */
#include <fmt/format.h>

#include "function_plotter/grid/grid_frame.hpp"
#include "function_plotter/notebook/notebook_app.hpp"
#include "function_plotter/notebook/notebook_keys.hpp"
#include "function_plotter/plot_widgets.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/controls/text_input.hpp"
#include "vantok/tui/widgets/label.hpp"

namespace vantok::playground::function_plotter {
namespace {

using Kind = NotebookMessage::Kind;

constexpr tui::TuiColor kStatusColour = tui::TuiColor::rgb(255, 179, 92);

// A frozen cell shows its draft as a plain label, so the committed row holds no editor. While
// live, each edit is sent as a draft_changed message carrying the whole text.
tui::Container input_row(const NotebookState& s) {
  tui::Container row(tui::FlexDirection::Row);
  row.stable_key = "input";
  row.children_list.push_back(tui::box_widget(tui::Label(fmt::format("In[{}]:=", s.prompt_number))));
  if (s.frozen) {
    row.children_list.push_back(tui::box_widget(tui::Label(s.draft)));
  } else {
    tui::TextInput editor(s.draft);
    editor.stable_key = "editor";
    editor.placeholder = "sin(x); cos(x)";
    editor.on_change = tui::handler<std::string>([](std::string text) {
      return NotebookMessage::draft_changed(std::move(text));
    });
    row.children_list.push_back(tui::box_widget(std::move(editor)));
  }
  return row;
}

// An input error hides the status, since the length limit must be resolved before a preview can be
// made. The same status text reads "Preview error" while editing and "Error" once the cell is
// frozen.
std::optional<std::string> status_line(const NotebookState& s) {
  if (s.input_error) return fmt::format("Error: {}", *s.input_error);
  if (s.status) return fmt::format("{}: {}", s.frozen ? "Error" : "Preview error", *s.status);
  return std::nullopt;
}

void add(tui::Container& c, tui::WidgetBox w) { c.children_list.push_back(std::move(w)); }
void add_label(tui::Container& c, std::string text) { add(c, tui::box_widget(tui::Label(std::move(text)))); }

void grid_view(const NotebookState& s, tui::Container& column) {
  // Works on a copy so that the live preview can be shown as an extra panel without being added.
  // With two panels and a preview, three pictures appear but the label still counts 2 / 6; a full
  // grid shows no preview.
  std::vector<GridPanel> shown = s.panels;
  if (s.preview && s.panels.size() < kNotebookPanels) shown.push_back(GridPanel{s.preview, s.preview_bounds});
  add_label(column, fmt::format("Grid · {} / 6 panels added", s.panels.size()));
  if (s.frozen) {
    add_label(column, fmt::format("Out[{}]=", s.prompt_number));
    add_label(column, "Submitted grid (static)");
  } else {
    add_label(column, "Enter: add · F5/:submit: commit · :undo: remove last · :clear: reset");
    add_label(column, ":plot: discard & leave · Up/Down: history · Esc: quit");
  }
  // An empty list builds no frame. `frozen` is passed as the submitted flag and `clearing` as the
  // blank flag.
  if (!shown.empty()) add(column, build_plot_panels(shown, s.cell_width, s.cell_height, s.angle, s.frozen, s.clearing));
}

// Without a preview only the key hints appear; a frozen cell whose draft failed to parse adds
// nothing here, leaving the input row and the error line.
void single_view(const NotebookState& s, tui::Container& column) {
  if (s.preview) {
    add_label(column, s.frozen ? fmt::format("Out[{}]=", s.prompt_number) : std::string("Preview (not submitted)"));
    add(column, tui::box_widget(
                    PlotOutput(PlotView{s.preview, s.preview_bounds, s.angle, s.cell_width, s.cell_height, s.clearing})));
  }
  if (!s.frozen) add_label(column, "Enter/F5: submit · :grid: compose grid · Up/Down: history · Esc: quit");
}

std::optional<NotebookMessage> key_message(const render::KeyEvent& key) {
  // Any modifier disqualifies the key, so Shift+Enter or Ctrl+Up is left unclaimed for other
  // handlers.
  if (!key.modifiers.empty()) return std::nullopt;
  switch (key.code.kind()) {
    case render::KeyCode::Kind::Enter: return NotebookMessage::of(Kind::Add);
    case render::KeyCode::Kind::Up: return NotebookMessage::of(Kind::HistoryPrevious);
    case render::KeyCode::Kind::Down: return NotebookMessage::of(Kind::HistoryNext);
    case render::KeyCode::Kind::Function:
      if (key.code.function_number() == 5) return NotebookMessage::of(Kind::Submit);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

void NotebookKeys::render(render::Chunk& chunk, const tui::RenderCtx& ctx) const {
  tui::render_children(ctx, chunk, *this);
}

// The single child, index 0, gets the whole area, so the wrapper takes no space of its own.
tui::LayoutNode NotebookKeys::layout(const render::Rect& area, const tui::LayoutCtx&) const {
  return tui::LayoutNode{{tui::ChildPlacement{0, area}}, {}};
}

void NotebookKeys::handle_event(const render::Event& event, tui::EventCtx& ctx) const {
  // Keys are claimed before the bubbling pass, so the notebook's shortcuts are decided ahead of
  // it.
  if (ctx.phase == tui::EventPhase::Bubbling) return;
  const auto* key = std::get_if<render::KeyEvent>(&event);
  if (key == nullptr) return;
  auto message = key_message(*key);
  if (!message) return;
  // Only a press sends a message, so holding Enter does not submit repeatedly. Repeat and release
  // events of these keys are still marked handled below.
  if (key->kind == render::KeyEventKind::Press) ctx.push_message(std::move(*message));
  ctx.handled = true;
  ctx.already_handled = true;
}

// The child list alternates label and plot, so panel i fills entries 2i and 2i + 1: for i = 2 the
// label "Panel 3" is entry 4 and its plot entry 5. Keep each pair together and in order. Every
// panel's plot must be non-null, and all share one angle, so 3D panels turn in step.
tui::WidgetBox build_plot_panels(const std::vector<GridPanel>& panels, std::uint16_t cell_width,
                                 std::uint16_t cell_height, double angle, bool submitted, bool blank) {
  std::vector<tui::WidgetBox> children;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const GridPanel& panel = panels[i];
    children.push_back(tui::box_widget(
        tui::Label(fmt::format("Panel {} · {}", i + 1, panel.plot->is_spatial() ? "3D" : "2D"))));
    children.push_back(
        tui::box_widget(PlotPanel(PlotView{panel.plot, panel.bounds, angle, cell_width, cell_height, blank})));
  }
  return tui::box_widget(GridFrame<NotebookMessage>(std::move(children), std::nullopt, submitted));
}

tui::WidgetBox view_notebook(const NotebookState& s) {
  tui::Container column(tui::FlexDirection::Column);
  column.padding = tui::Padding{0, 1, 0, 1};
  add(column, tui::box_widget(input_row(s)));
  // Without a message no label is added, so the status takes a row only when there is something to
  // say.
  if (auto line = status_line(s)) add(column, tui::box_widget(tui::Label(std::move(*line)).fg(kStatusColour)));
  if (s.grid_mode) grid_view(s, column);
  else single_view(s, column);
  return tui::box_widget(std::move(column));
}

tui::WidgetBox notebook_view_closure(const NotebookState& state) {
  return tui::box_widget(NotebookKeys(view_notebook(state)));
}

}  // namespace vantok::playground::function_plotter
