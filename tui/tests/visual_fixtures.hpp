#pragma once
// What the visual tests share: text lines at their natural size and a row
// of a frame as dots and text.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/text.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/test_support/frame_rows.hpp"

namespace vantok::tui::testing {

using namespace test_support;

class Lines final : public WidgetOf<Lines> {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  void render(Chunk& chunk, const RenderCtx&) const override {
    for (std::size_t i = 0; i < lines_.size() && i < chunk.area().height; ++i) {
      (void)chunk.set_string(0, static_cast<std::uint16_t>(i), lines_[i], {});
    }
  }
  SizeSpec size_spec() const override {
    const MeasuredSize m = natural();
    return SizeSpec{1.0F, std::nullopt, std::nullopt, m.width, m.height};
  }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    const MeasuredSize m = natural();
    return {available.width.kind() == AxisLimit::Kind::Exactly ? available.width.value() : m.width,
            available.height.kind() == AxisLimit::Kind::Exactly ? available.height.value() : m.height};
  }

 private:
  MeasuredSize natural() const {
    std::size_t w = 0;
    for (const auto& l : lines_) w = std::max(w, render::text::display_width(l));
    return {static_cast<std::uint16_t>(std::min<std::size_t>(w, 0xFFFF)),
            static_cast<std::uint16_t>(std::min<std::size_t>(lines_.size(), 0xFFFF))};
  }
  std::vector<std::string> lines_;
};

// The whole row with empty cells and spaces as dots.
inline std::string dotted_row(const render::Buffer& b, std::uint16_t y) { return full_row(b, y, '.'); }

}  // namespace vantok::tui::testing
