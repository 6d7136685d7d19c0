#pragma once
// Small widgets for runtime tests: a configurable node that logs its
// lifecycle hooks, and a second type to test type changes.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/widget.hpp"

namespace vantok::tui::testing {

using HookLog = std::vector<std::string>;

template <class Self>
class NodeOf : public WidgetOf<Self> {
 public:
  explicit NodeOf(std::string name, HookLog* log = nullptr) : name_(std::move(name)), log_(log) {}

  Self&& key(std::string k) && {
    key_ = std::move(k);
    return std::move(self());
  }
  Self&& scope(std::string s) && {
    scope_ = std::move(s);
    return std::move(self());
  }
  Self&& exit(Timeline t) && {
    timelines_.exit = std::move(t);
    return std::move(self());
  }
  Self&& focusable(bool on = true) && {
    policy_ = on ? FocusPolicy::focusable() : FocusPolicy::none();
    return std::move(self());
  }
  Self&& modal() && {
    modal_ = true;
    return std::move(self());
  }
  template <class W>
  Self&& child(W w) && {
    children_.push_back(std::make_unique<W>(std::move(w)));
    return std::move(self());
  }
  template <class W>
  Self&& retained(W w) && {
    retained_.push_back(std::make_unique<W>(std::move(w)));
    return std::move(self());
  }

  void sync_state(SyncCtx& ctx) const override {
    static constexpr const char* kPhases[] = {"mount", "resync", "unmount"};
    if (log_) log_->push_back(std::string(kPhases[static_cast<int>(ctx.phase)]) + " " + name_);
  }
  FocusPolicy focus_policy() const override { return policy_; }
  bool is_modal() const override { return modal_; }
  const WidgetTimelines* timeline() const override { return timelines_.exit ? &timelines_ : nullptr; }
  std::span<const WidgetBox> children() const override { return children_; }
  std::span<const WidgetBox> retained_children() const override { return retained_; }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }
  std::optional<std::string_view> resource_scope() const override {
    return scope_ ? std::optional<std::string_view>(*scope_) : std::nullopt;
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  std::string name_;
  HookLog* log_;
  std::optional<std::string> key_;
  std::optional<std::string> scope_;
  WidgetTimelines timelines_;
  FocusPolicy policy_ = FocusPolicy::none();
  bool modal_ = false;
  std::vector<WidgetBox> children_;
  std::vector<WidgetBox> retained_;
};

class Node final : public NodeOf<Node> {
  using NodeOf::NodeOf;
};
class OtherNode final : public NodeOf<OtherNode> {
  using NodeOf::NodeOf;
};

inline std::string stop_message(auto&& body) {
  try {
    body();
  } catch (const Panic& stop) {
    return stop.message();
  }
  return "no stop";
}

}  // namespace vantok::tui::testing
