#pragma once
// An empty widget that only declares a size: a growing one pushes its
// siblings apart in a flex container, a fixed one keeps rows or columns free.

#include <optional>
#include <string>

#include "vantok/tui/widget.hpp"

namespace vantok::tui {

class Spacer final : public WidgetOf<Spacer> {
 public:
  explicit Spacer(SizeSpec spec) : spec_(spec) {}

  Spacer key(std::string k) && {
    key_ = std::move(k);
    return std::move(*this);
  }

  SizeSpec size_spec() const override { return spec_; }
  SizeHint size_hint() const override { return SizeHint::from_spec(spec_); }
  SizeHint size_hint_in(const LayoutCtx&) const override { return size_hint(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return measure_hint(size_hint(), available);
  }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  std::optional<std::string> key_;
  SizeSpec spec_;
};

}  // namespace vantok::tui
