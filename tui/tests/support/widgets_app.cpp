// A toy app of the ready-made widgets run in a real terminal by the widgets'
// terminal test: a panel with two buttons, a status line, a check box, a
// gauge that fills with the clicks on "Add" and a text area; "Open" shows a
// dialog layer with Cancel and OK. Esc ends the app, which then prints how
// it ended.

#include <cstdio>
#include <string>

#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/checkbox.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/dialog.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/panel.hpp"
#include "vantok/tui/widgets/textarea.hpp"

namespace {

using namespace vantok::tui;

// Everything the screen shows is derived from these fields, and only update changes them.
struct Model {
  int clicks = 0;
  int confirmed = 0;
  bool sound = true;
  bool dialog = false;
  std::string notes;
};

// One flat message for all widgets: `on` carries meaning only for Sound and `text` only for Notes.
// The defaults let the other kinds be written as Msg{Msg::Add}.
struct Msg {
  enum Kind { Add, Open, Cancel, Confirm, Sound, Notes };
  Msg(Kind kind, bool on = false, std::string text = {}) : kind(kind), on(on), text(std::move(text)) {}
  Kind kind;
  bool on;
  std::string text;
};

Container buttons() {
  Container row = Container(FlexDirection::Row)
                      .child(Button("Add").key("add").on_click([] { return Msg{Msg::Add}; }))
                      .child(Button("Open").key("open").variant(ButtonVariant::Secondary).on_click([] {
                        return Msg{Msg::Open};
                      }));
  row.gap = 2;
  return row;
}

// Both buttons lead update to close the dialog; only OK also adds to the confirmed count.
Dialog confirm_dialog() {
  Container row = Container(FlexDirection::Row)
                      .child(Button("Cancel").key("cancel").variant(ButtonVariant::Outline).on_click([] {
                        return Msg{Msg::Cancel};
                      }))
                      .child(Button("OK").key("ok").variant(ButtonVariant::Outline).on_click([] {
                        return Msg{Msg::Confirm};
                      }));
  row.gap = 2;
  return Dialog().key("confirm").title("Confirm").child(Label("Keep the notes?")).child(std::move(row));
}

WidgetBox view(const Model& m) {
  const std::string status = "clicks=" + std::to_string(m.clicks) + " confirmed=" + std::to_string(m.confirmed);
  // The gauge divides by 4.0 to stay in floating point: one click gives 0.25 and four give 1.0,
  // where an integer 4 would give 0 for the first three clicks.
  Panel panel = Panel()
                    .title("Widgets")
                    .gap(1)
                    .child(buttons())
                    .child(Label(status))
                    .child(Checkbox("Sound", m.sound).on_toggle([](bool on) { return Msg{Msg::Sound, on}; }))
                    .child(Gauge(m.clicks / 4.0, 20).look(GaugeLook::Blocks))
                    .child(TextArea(m.notes).key("notes").rows(4).on_change([](const std::string& text) {
                      return Msg{Msg::Notes, false, text};
                    }));
  Overlay screen(std::move(panel));
  // The panel sits in an overlay either way; an open dialog just adds a layer on top of it.
  if (!m.dialog) return box_widget(std::move(screen));
  const LayerPlacement centred = LayerPlacement::anchored({40, 9, 0, 0, LayerAnchor::Center, LayerAnchor::Center});
  return box_widget(std::move(screen).layer(confirm_dialog(), centred, 1));
}

// Each kind has its own case and there is no default, so a new kind needs a case here to have any
// effect.
void update(Model& m, Msg msg, UpdateContext&) {
  switch (msg.kind) {
    case Msg::Add: ++m.clicks; break;
    case Msg::Open: m.dialog = true; break;
    case Msg::Cancel: m.dialog = false; break;
    case Msg::Confirm:
      // Counts and closes in one step, so the next view has the new number and no dialog layer.
      ++m.confirmed;
      m.dialog = false;
      break;
    case Msg::Sound: m.sound = msg.on; break;
    // Stores the edited text so the next view hands it back to the text area; msg is a by-value
    // copy, so its text can be moved out.
    case Msg::Notes: m.notes = std::move(msg.text); break;
  }
}

}  // namespace

int main() {
  // The view and update functions above are passed as they are; the runtime calls them with the
  // Model it was given here.
  auto runtime = RuntimeBuilder<Model, Msg>(Model{}).build(view, update);
  TuiResult<std::pair<Model, ExitReason>> ran = std::move(runtime).run();
  if (!ran) {
    std::fprintf(stderr, "run failed: %s\n", ran.error().message().c_str());
    return 1;
  }
  // Refers to the final model inside `ran`, which therefore has to stay alive until the line is
  // printed. Notes are printed as typed, so line breaks in them carry over to the output.
  const Model& m = ran->first;
  std::printf("exit reason %d clicks=%d confirmed=%d sound=%d notes=%s\n", static_cast<int>(ran->second), m.clicks,
              m.confirmed, m.sound ? 1 : 0, m.notes.c_str());
  return 0;
}
