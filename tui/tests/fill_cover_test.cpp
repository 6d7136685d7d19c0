#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/panel.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

// Draws exactly as the widget it wraps, but the framework cannot tell that
// it fills its area: every fill under it is drawn.
class Unknown final : public WidgetOf<Unknown> {
 public:
  explicit Unknown(WidgetBox inner) : inner_(std::move(inner)) {}
  void render(Chunk& chunk, const RenderCtx& ctx) const override { inner_->render(chunk, ctx); }
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override { return inner_->layout(area, ctx); }
  SizeSpec size_spec() const override { return inner_->size_spec(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override {
    return inner_->measure(available, ctx);
  }
  std::span<const WidgetBox> children() const override { return inner_->children(); }

 private:
  WidgetBox inner_;
};

WidgetBox panel(int n, bool known, ThemeStyle style, std::optional<ThemeStyle> border) {
  Panel p = Panel().title("P" + std::to_string(n)).style(style).child(Label("text " + std::to_string(n)));
  if (border) p = std::move(p).border_style(*border);
  WidgetBox boxed = box_widget(std::move(p));
  return known ? std::move(boxed) : std::make_unique<Unknown>(std::move(boxed));
}

// Rows of panels over a root fill; the root's and the panels' fills are
// left out where later fills or borders hide them. A root style the panels'
// fills do not cover (italic) keeps the root's fill under them.
std::unique_ptr<Container> screen(bool known, ThemeStyle root_style) {
  const ThemeStyle plain;
  const ThemeStyle bold{std::nullopt, std::nullopt, ThemeStyle::BOLD};
  const ThemeStyle red_back{std::nullopt, TuiColor::rgb(200, 0, 0), 0};
  auto rows = std::make_unique<Container>(FlexDirection::Column);
  rows->style = root_style;
  for (int r = 0; r < 2; ++r) {
    Container row(FlexDirection::Row);
    for (int c = 0; c < 3; ++c) {
      const int n = r * 3 + c;
      const ThemeStyle style = n == 1 ? bold : n == 2 ? red_back : plain;
      const std::optional<ThemeStyle> border = n == 3 ? std::optional(bold) : std::nullopt;
      row.children_list.push_back(panel(n, known, style, border));
    }
    rows->children_list.push_back(box_widget(std::move(row)));
  }
  return rows;
}

void draw(testing::Frame& frame, const Widget& root) {
  frame.cache.resolve(root, frame.buffer.area(), frame.root_ctx().snapshot());
  frame.draw(root);
}

TEST(FillCover, LeftOutFillsChangeNoCell) {
  const ThemeStyle italic{std::nullopt, std::nullopt, ThemeStyle::ITALIC};
  for (const Theme& theme : {Theme::dark(), Theme::tokyo_night()}) {
    for (const ThemeStyle& root_style : {ThemeStyle{}, italic}) {
      testing::Frame known(60, 16), unknown(60, 16);
      known.theme = theme;
      unknown.theme = theme;
      draw(known, *screen(true, root_style));
      draw(unknown, *screen(false, root_style));
      for (std::size_t i = 0; i < known.buffer.area().width * std::size_t{known.buffer.area().height}; ++i) {
        ASSERT_EQ(known.buffer.cell(i), unknown.buffer.cell(i)) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vantok::tui
