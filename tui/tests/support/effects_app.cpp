// A toy TUI app run in a real terminal by the effects' terminal test: a
// card that wipes in through a surface box above a scroll view over a long
// document with its bar. Esc ends the app; it then prints how it ended and
// how many frames showed the card only in part.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vantok/render/chunk.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/animated_box.hpp"
#include "vantok/tui/widgets/scroll_view.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vantok;
using namespace vantok::tui;

struct Model {};
enum class Msg {};

// What the card's composites showed: frames with some of it still hidden
// by the enter effect, and frames with all of it.
struct CardFrames {
  int partial = 0;
  int whole = 0;
};

class Card final : public WidgetOf<Card> {
 public:
  void render(render::Chunk& chunk, const RenderCtx&) const override {
    draw_border(chunk, BorderKind::Plain, {});
    (void)chunk.set_string(2, 1, "welcome card ready", {});
  }
};

// One line per row at its natural size; the scroll view keeps only the
// rows it shows.
class Document final : public WidgetOf<Document> {
 public:
  explicit Document(int lines) {
    for (int i = 0; i < lines; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "doc line %03d", i);
      lines_.emplace_back(line);
    }
  }
  void render(render::Chunk& chunk, const RenderCtx&) const override {
    for (std::size_t i = 0; i < lines_.size() && i < chunk.area().height; ++i) {
      (void)chunk.set_string(0, static_cast<std::uint16_t>(i), lines_[i], {});
    }
  }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return {available.width.resolve(12), static_cast<std::uint16_t>(lines_.size())};
  }

 private:
  std::vector<std::string> lines_;
};

// The card on the top three rows, the document below.
class Screen final : public WidgetOf<Screen> {
 public:
  explicit Screen(std::shared_ptr<CardFrames> frames) {
    children_.push_back(std::make_unique<SurfaceBox>(
        SurfaceBox(Card())
            .name("card")
            .enter_effect(Effect::Wipe{0, false, 0.1})
            .enter(Timeline::step(Animation::of(600ms, Easing::linear())))
            .on_composite([frames](const CompositeStats& stats) { ++(stats.hidden > 0 ? frames->partial : frames->whole); })));
    children_.push_back(
        std::make_unique<ScrollView>(ScrollView(Document(200)).key("document").focusable_view(true)));
  }
  std::span<const WidgetBox> children() const override { return children_; }
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override {
    LayoutNode node;
    if (area.height <= 3) return node;
    node.placements.push_back({0, Rect{area.x, area.y, area.width, 3}});
    node.placements.push_back(
        {1, Rect{area.x, static_cast<std::uint16_t>(area.y + 3), area.width, static_cast<std::uint16_t>(area.height - 3)}});
    return node;
  }
  void render(render::Chunk& chunk, const RenderCtx& ctx) const override { render_children(ctx, chunk, *this); }

 private:
  std::vector<WidgetBox> children_;
};

}  // namespace

int main() {
  auto frames = std::make_shared<CardFrames>();
  auto runtime = RuntimeBuilder<Model, Msg>(Model{}).build(
      [frames](const Model&) -> WidgetBox { return std::make_unique<Screen>(frames); },
      [](Model&, Msg, UpdateContext&) {});
  TuiResult<std::pair<Model, ExitReason>> ran = std::move(runtime).run();
  if (!ran) {
    std::fprintf(stderr, "run failed: %s\n", ran.error().message().c_str());
    return 1;
  }
  std::printf("exit reason %d card partial=%d whole=%d\n", static_cast<int>(ran->second), frames->partial,
              frames->whole);
  return 0;
}
