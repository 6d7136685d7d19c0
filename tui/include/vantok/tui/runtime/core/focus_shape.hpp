#pragma once
// What a focus registry is built from, widget by widget in pre-order: how
// many children the widget has, its key, its focus policy and whether it
// traps focus. Two trees of the same shape yield the same registry (the
// same paths, ids, order, traps and scopes), so the registry is rebuilt
// only when the shape differs, also across rebuilds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/tui/focus_policy.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::core {

class FocusShape {
 public:
  // Records the shape of `root`; true when it equals the shape recorded
  // last. Equal shapes of different trees count as the same.
  bool record(const Widget& root);
  // Forgets the recorded shape: the next record differs.
  void forget() { recorded_ = false; }

 private:
  // One widget in pre-order, 20 bytes: the tree is compared with it three
  // times a frame. Keys live in one string and scope policies (rare) in a
  // list of their own; a node holds where its key and its scope start.
  struct Node {
    std::uint32_t child_count = 0;
    std::uint32_t key_begin = 0;
    std::uint32_t key_size = 0;
    std::uint32_t scope_at = 0;  // its policy's index in `scopes_` when a scope
    FocusPolicy::Kind kind = FocusPolicy::Kind::None;
    bool modal = false;
    bool keyed = false;
  };
  void visit(const Widget& widget, std::size_t& at, bool& same);
  bool matches(const Node& node, std::size_t child_count, const FocusPolicy& policy, bool modal,
               std::optional<std::string_view> key) const;
  // Drops the nodes from `at` on, with their keys and scopes.
  void truncate(std::size_t at);

  std::vector<Node> nodes_;
  std::string keys_;
  std::vector<FocusPolicy> scopes_;
  bool recorded_ = false;
};

}  // namespace vantok::tui::core
