// A toy TUI app run in a real terminal by the runtime's terminal tests: "+"
// counts, a click on the button row counts clicks, Esc ends the app. With
// "--inline" it draws its three rows in an inline viewport below the shell's
// text instead of on the alternate screen. After the run it prints how it
// ended.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vantok/render/chunk.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace {

using namespace vantok;
using namespace vantok::tui;

struct Model {
  int count = 0;
  int clicks = 0;
};
enum class Msg { Count, Click };

class Label final : public WidgetOf<Label> {
 public:
  explicit Label(std::string text) : text_(std::move(text)) {}
  void render(render::Chunk& chunk, const RenderCtx&) const override { (void)chunk.set_string(0, 0, text_, {}); }

 private:
  std::string text_;
};

class Button final : public WidgetOf<Button> {
 public:
  void render(render::Chunk& chunk, const RenderCtx&) const override { (void)chunk.set_string(0, 0, "[ click ]", {}); }
  void handle_event(const render::Event& event, EventCtx& ctx) const override {
    const auto* mouse = std::get_if<render::MouseEvent>(&event);
    if (mouse && mouse->kind == render::MouseEventKind::Press && ctx.phase == EventPhase::Target) {
      ctx.push_message(Msg::Click);
      ctx.handled = true;
    }
  }
};

class Screen final : public WidgetOf<Screen> {
 public:
  explicit Screen(const Model& m) {
    children_.push_back(std::make_unique<Label>("count=" + std::to_string(m.count) + " clicks=" + std::to_string(m.clicks)));
    children_.push_back(std::make_unique<Button>());
  }
  std::span<const WidgetBox> children() const override { return children_; }
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override {
    LayoutNode node;
    node.placements.push_back({0, Rect{area.x, area.y, area.width, 1}});
    if (area.height > 2) node.placements.push_back({1, Rect{area.x, static_cast<std::uint16_t>(area.y + 2), 9, 1}});
    return node;
  }
  void render(render::Chunk& chunk, const RenderCtx& ctx) const override { render_children(ctx, chunk, *this); }
  // Three rows: the counts, a blank row and the button.
  SizeSpec size_spec() const override { return SizeSpec{std::nullopt, std::nullopt, 3, 0, 3}; }
  void handle_event(const render::Event& event, EventCtx& ctx) const override {
    const auto* key = std::get_if<render::KeyEvent>(&event);
    if (key && key->code == render::KeyCode::character('+') && ctx.phase == EventPhase::Target) {
      ctx.push_message(Msg::Count);
      ctx.handled = true;
    }
  }

 private:
  std::vector<WidgetBox> children_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool inline_mode = argc > 1 && std::strcmp(argv[1], "--inline") == 0;
  auto runtime = RuntimeBuilder<Model, Msg>(Model{}).inline_mode(inline_mode).build(
      [](const Model& m) -> WidgetBox { return std::make_unique<Screen>(m); },
      [](Model& m, Msg msg, UpdateContext&) { (msg == Msg::Count ? m.count : m.clicks) += 1; });
  TuiResult<std::pair<Model, ExitReason>> ran = std::move(runtime).run();
  if (!ran) {
    std::fprintf(stderr, "run failed: %s\n", ran.error().message().c_str());
    return 1;
  }
  std::printf("exit reason %d count=%d clicks=%d\n", static_cast<int>(ran->second), ran->first.count,
              ran->first.clicks);
  return 0;
}
