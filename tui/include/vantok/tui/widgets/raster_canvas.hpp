#pragma once
// A pixel image over the widget's area through the terminal's raster
// graphics: every visible cell receives a fragment naming the shared raster,
// the grid of the whole area and the cell's place in it. The image is a
// fixed raster, or drawn on demand into a cached raster that is redrawn only
// when its size, revision or background changes. A raster that cannot be
// created shows its error text instead.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vantok/render/raster.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

using RasterDrawFn = void (*)(render::Raster& raster, std::uint32_t width, std::uint32_t height);

class RasterCanvas final : public WidgetOf<RasterCanvas> {
 public:
  struct Drawn {
    RasterDrawFn draw = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t revision = 0;
  };

  explicit RasterCanvas(render::Raster fixed) : source_(std::move(fixed)) {}
  explicit RasterCanvas(Drawn drawn) : source_(drawn) {}

  RasterCanvas&& key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  RasterCanvas&& size(SizeSpec spec) && { return set(size_, spec); }
  RasterCanvas&& fit(render::RasterFit f) && { return set(fit_, f); }
  RasterCanvas&& align(render::RasterAlign x, render::RasterAlign y) && {
    align_x_ = x;
    return set(align_y_, y);
  }
  RasterCanvas&& background(render::Rgb c) && { return set(background_, c); }
  RasterCanvas&& transparent(bool on) && { return set(transparent_, on); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  SizeSpec size_spec() const override { return size_; }
  SizeHint size_hint() const override { return SizeHint::from_spec(size_); }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

  // Places one fragment per visible cell of `area` (chunk coordinates).
  render::RenderResult<void> blit(Chunk& chunk, const Rect& area, const render::Raster& raster) const;
  // Fills the visible part of `area` and writes `message` at its top left.
  render::RenderResult<void> draw_error(Chunk& chunk, const Rect& area, std::string_view message) const;

 private:
  enum class Backdrop : std::uint8_t { None = 0, Colour = 1, Empty = 2 };
  struct Cache {
    std::optional<std::variant<render::Raster, render::RasterError>> result;
    std::uint64_t revision = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Backdrop backdrop = Backdrop::Empty;
    render::Rgb colour;
  };
  template <class F, class V>
  RasterCanvas&& set(F& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }
  const std::variant<render::Raster, render::RasterError>& drawn(const Drawn& d) const;

  std::optional<std::string> key_;
  std::variant<render::Raster, Drawn> source_;
  std::unique_ptr<BorrowCell<Cache>> cache_ = std::make_unique<BorrowCell<Cache>>();  // movable widget
  SizeSpec size_ = SizeSpec::fill();
  render::RasterFit fit_ = render::RasterFit::Contain;
  render::RasterAlign align_x_ = render::RasterAlign::Start;
  render::RasterAlign align_y_ = render::RasterAlign::Start;
  render::Rgb background_;
  bool transparent_ = false;
};

// The text shown for a raster that cannot be created.
std::string_view raster_error_text(render::RasterError error);

}  // namespace vantok::tui
