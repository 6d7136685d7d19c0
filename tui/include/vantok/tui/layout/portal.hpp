#pragma once
// Content shown above the page without taking space in its layout: centred,
// or opened below (else above) an anchor widget; optionally modal (a focus
// scope claiming the whole host area) and dismissable (Esc, or a left press
// outside the content, sends the app's message). Portals live in a
// `PortalHost`, whose first child is the page.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// The portal's size in cells, carried from its layout to its render.
struct PortalSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const PortalSize&, const PortalSize&) = default;
};

class Portal final : public WidgetOf<Portal> {
 public:
  template <class W>
    requires std::is_base_of_v<Widget, W>
  explicit Portal(W content) : Portal(WidgetBox(std::make_unique<W>(std::move(content)))) {}
  explicit Portal(WidgetBox content) { content_.push_back(std::move(content)); }

  Portal&& anchor(WidgetId id) && { return set(anchor_id_, std::optional(std::move(id))); }
  Portal&& key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  Portal&& size(std::uint16_t width, std::uint16_t height) && { return set(size_, std::optional(PortalSize{width, height})); }
  Portal&& modal(bool on) && { return set(modal_, on); }
  Portal&& dismiss_on_outside_press(bool on) && { return set(dismiss_on_outside_press_, on); }
  // `f` returns the app's message.
  template <class F>
  Portal&& on_dismiss(F f) && {
    return set(on_dismiss_, handler<>(std::move(f)));
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override { return SizeSpec{}; }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override;
  bool is_modal() const override { return modal_; }
  std::span<const WidgetBox> children() const override { return content_; }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  template <class F, class V>
  Portal&& set(F& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }
  IdSegment content_segment() const;
  void dismiss(EventCtx& ctx) const;

  std::optional<WidgetId> anchor_id_;
  std::vector<WidgetBox> content_;
  std::optional<std::string> key_;
  Handler<> on_dismiss_;
  std::optional<PortalSize> size_;
  bool modal_ = false;
  bool dismiss_on_outside_press_ = true;
};

// The page (child 0) and the portals drawn over the whole area after it.
class PortalHost final : public WidgetOf<PortalHost> {
 public:
  template <class W>
    requires std::is_base_of_v<Widget, W>
  explicit PortalHost(W page) : PortalHost(WidgetBox(std::make_unique<W>(std::move(page)))) {}
  explicit PortalHost(WidgetBox page) { children_.push_back(std::move(page)); }

  PortalHost&& portal(Portal p) && {
    children_.push_back(std::make_unique<Portal>(std::move(p)));
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override { return LayoutNode{{{0, area}}, {}}; }
  SizeSpec size_spec() const override { return children_.front()->size_spec(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  std::span<const WidgetBox> children() const override { return children_; }

 private:
  std::vector<WidgetBox> children_;
};

}  // namespace vantok::tui
