// A toy app of the layout containers run in a real terminal: a grid page
// with an overlay layer, two floating windows over it and a modal portal
// that "d" opens and Esc (or its button) closes; "q" ends the app. The first
// row shows what the app's update last heard, so the terminal test can read
// moves and activations off the screen; after the run it prints the same.

#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "vantok/tui/layout/grid.hpp"
#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/layout/portal.hpp"
#include "vantok/tui/layout/window_host.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/floating_window.hpp"
#include "vantok/tui/widgets/label.hpp"

namespace {

using namespace vantok;
using namespace vantok::tui;

struct Model {
  WindowRect one{2, 3, 24, 8};
  WindowRect two{30, 6, 24, 8};
  std::string active = "none";
  bool dialog = false;
};

struct Moved {
  bool one;
  WindowRect rect;
};
struct Activated {
  std::string key;
};
struct Dialog {
  bool open;
};
using Msg = std::variant<Moved, Activated, Dialog>;

std::string status(const Model& m) {
  auto at = [](const WindowRect& r) { return std::to_string(r.x) + "," + std::to_string(r.y); };
  return "one=" + at(m.one) + " two=" + at(m.two) + " active=" + m.active + " dialog=" + (m.dialog ? "open" : "closed");
}

FloatingWindow window(const char* key, const WindowRect& at) {
  const bool one = std::string_view(key) == "one";
  return FloatingWindow(Label(std::string(key) + " body"))
      .key(key)
      .title(std::string("Window ") + key)
      .initial_position(at.x, at.y)
      .initial_size(at.width, at.height)
      .on_rect_change([one](WindowRect r) { return Msg{Moved{one, r}}; });
}

WidgetBox view(const Model& m) {
  Grid page = Grid().columns("1fr").rows("1 1fr").child(Label(status(m))).child(Label("page body"));
  Overlay layered = Overlay(std::move(page))
                        .layer(Label("[overlay]"),
                               LayerPlacement::anchored({std::nullopt, std::nullopt, -1, -1, LayerAnchor::BottomRight,
                                                         LayerAnchor::BottomRight}),
                               1);
  WindowHost desk = WindowHost(std::move(layered))
                        .padding(1, 0, 0, 0)
                        .on_activate([](std::optional<std::string> k) { return Msg{Activated{k.value_or("none")}}; })
                        .window(window("one", m.one))
                        .window(window("two", m.two));
  auto host = std::make_unique<PortalHost>(std::move(desk));
  if (!m.dialog) return host;
  Portal dialog = Portal(Button("dialog open").on_click([] { return Msg{Dialog{false}}; }))
                      .modal(true)
                      .size(30, 3)
                      .on_dismiss([] { return Msg{Dialog{false}}; });
  return std::make_unique<PortalHost>(std::move(*host).portal(std::move(dialog)));
}

void update(Model& m, Msg msg, UpdateContext&) {
  if (auto* moved = std::get_if<Moved>(&msg)) (moved->one ? m.one : m.two) = moved->rect;
  if (auto* activated = std::get_if<Activated>(&msg)) m.active = activated->key;
  if (auto* dialog = std::get_if<Dialog>(&msg)) m.dialog = dialog->open;
}

}  // namespace

int main() {
  auto runtime = RuntimeBuilder<Model, Msg>(Model{})
                     .exit_key(ExitKeySetting::code(render::KeyCode::character('q')))
                     .bind_key(render::KeyCode::character('d'), [] { return Msg{Dialog{true}}; })
                     .build(view, update);
  TuiResult<std::pair<Model, ExitReason>> ran = std::move(runtime).run();
  if (!ran) {
    std::fprintf(stderr, "run failed: %s\n", ran.error().message().c_str());
    return 1;
  }
  std::printf("exit reason %d %s\n", static_cast<int>(ran->second), status(ran->first).c_str());
  return 0;
}
