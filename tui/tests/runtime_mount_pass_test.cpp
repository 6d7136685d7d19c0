/*
 * Checks that a MountPass, an object kept from pass to pass, calls the same hooks as mount_tree
 * does on a full walk. Twin trees with separate logs and shared states are mounted side by side
 * while the number of visible children changes between passes. A further test gives the pass a new
 * tree under a new version number, and the last compares id_of_path with descending one segment at
 * a time.
 */
#include <algorithm>
#include <span>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"

namespace vantok::tui::core {
namespace {

using testing::HookLog;
using testing::Node;

// Shows as many of its children as `shown` says, like a widget whose
// children follow shared state; logs its own hook.
class Shifting final : public WidgetOf<Shifting> {
 public:
  // Both pointers are borrowed: the counter and the log must outlive the widget.
  Shifting(const std::size_t* shown, HookLog* log) : shown_(shown), log_(log) {}
  // Returns a reference to the object it was called on, so a chain that starts from a temporary
  // must end in a value within the same expression, as in screen.
  template <class W>
  Shifting&& child(W w) && {
    children_.push_back(std::make_unique<W>(std::move(w)));
    return std::move(*this);
  }
  void sync_state(SyncCtx& ctx) const override {
    log_->push_back("shifting " + std::to_string(static_cast<int>(ctx.phase)) + " " + to_string(ctx.id));
  }
  // The counter is read on each call, so changing it alters a tree that is already built. The min
  // is needed because first() must not ask for more elements than the vector holds.
  std::span<const WidgetBox> children() const override {
    return std::span<const WidgetBox>(children_).first(std::min(*shown_, children_.size()));
  }

 private:
  const std::size_t* shown_;
  HookLog* log_;
  std::vector<WidgetBox> children_;
};

// Keeps the default hook.
class Quiet final : public WidgetOf<Quiet> {};

// A count of 1 shows only a, 2 adds the Quiet widget, 3 the subtree of k, and 4 the inner
// Shifting. That one has a single child, so it shows e at any count from 1 up.
Shifting screen(const std::size_t* shown, HookLog* log) {
  return Shifting(shown, log)
      .child(Node("a", log))
      .child(Quiet())
      .child(Node("c", log).key("k").child(Node("d", log)).child(Quiet()))
      .child(Shifting(shown, log).child(Node("e", log)));
}

TEST(MountPass, RunsTheSameHooksAsAFullMountWhileTheTreeShiftsUnderIt) {
  std::size_t shown = 1;
  // The logs are not cleared between passes, so each comparison covers the whole history so far.
  HookLog full_log, pass_log;
  const Shifting full_tree = screen(&shown, &full_log);
  const Shifting pass_tree = screen(&shown, &pass_log);
  SharedState full_shared, pass_shared;
  MountPass pass;
  const std::uint64_t version = 1;
  // A first pass, replays, a pass over more children, fewer, and more again.
  const std::vector<std::pair<std::size_t, bool>> passes{{1, false}, {1, true}, {1, true}, {4, true},
                                                         {4, true},  {4, false}, {2, true}, {4, true}};
  for (const auto& [count, force] : passes) {
    shown = count;
    mount_tree(full_tree, full_shared, force);
    pass.mount(pass_tree, pass_shared, force, version);
    EXPECT_EQ(pass_log, full_log) << count << " " << force;
    EXPECT_EQ(pass_shared.mounted_types, full_shared.mounted_types);
  }
  // Widgets with the default hook are mounted without being called.
  EXPECT_TRUE(pass_shared.mounted_types.contains(WidgetId::of(IdSegment::index(1))));
  EXPECT_TRUE(pass_shared.mounted_types.contains(WidgetId::of(IdSegment::key("k"), IdSegment::index(1))));
  // Widget e is visible in the four passes with count 4. The first mounts it, the unforced one
  // leaves it alone, and the two other forced ones resync it, the last of them after a pass in
  // which it was hidden.
  EXPECT_EQ(std::count(full_log.begin(), full_log.end(), "resync e"), 2);
}

TEST(MountPass, ANewTreeVersionMountsAsAFirstPass) {
  std::size_t shown = 4;
  HookLog log;
  const Shifting first = screen(&shown, &log);
  SharedState shared;
  MountPass pass;
  pass.mount(first, shared, false, 1);
  log.clear();
  // The second tree has the same ids as the first, so the old entries are removed to make its
  // widgets count as unmounted.
  shared.mounted_types.clear();
  const Shifting second = screen(&shown, &log);
  pass.mount(second, shared, false, 2);
  // The four are the Nodes a, c, d and e: Quiet logs nothing, and the lines of Shifting begin with
  // "shifting".
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("mount"); }), 4);
}

TEST(WidgetIds, FollowFromPathsByTheDescendRules) {
  const WidgetPath path =
      WidgetPath::of(IdSegment::index(0), IdSegment::key("a"), IdSegment::index(2), IdSegment::key("b"),
                     IdSegment::index(1), IdSegment::index(4));
  // Descending carries two values: the id so far and the id up to the last key, from which the
  // next key continues. The path above gives 0, then a, a → 2, a → b, a → b → 1 and finally a → b
  // → 1 → 4.
  WidgetId id, keyed;
  for (const IdSegment& s : path.segments()) {
    auto next = WidgetId::descend(id, keyed, s);
    id = next.id;
    keyed = next.keyed_id;
  }
  EXPECT_EQ(id_of_path(path), id);
  EXPECT_EQ(id_of_path(WidgetPath::of(IdSegment::index(3), IdSegment::index(1))),
            WidgetId::of(IdSegment::index(3), IdSegment::index(1)));
  EXPECT_EQ(id_of_path(WidgetPath{}), WidgetId{});
}

}  // namespace
}  // namespace vantok::tui::core
