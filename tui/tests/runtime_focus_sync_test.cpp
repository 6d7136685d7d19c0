/*
 * Checks how sync_focus brings a FocusManager into line with a newly built widget tree, and when a
 * half-typed key sequence in the shell ends because the focus moved. The sync tests pass several
 * trees to one manager, and only its focus and modal stack carry over from call to call, so the
 * order of the calls is part of each test. The shell test starts a sequence first and then reports
 * a new focus.
 */
#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/core/focus_sync.hpp"
#include "vantok/tui/shell.hpp"

namespace vantok::tui::core {
namespace {

using testing::Node;

// Gives only the last key of the focused path, without its parents. No focus and a focused root
// both come back as nullopt, so tests that must tell nesting apart compare whole ids or paths
// instead.
std::optional<std::string> focused_key(const FocusManager& focus) {
  const WidgetPath* path = focus.focused_path();
  if (path == nullptr || path->is_root()) return std::nullopt;
  return std::string(path->last()->as_key());
}

Node field(std::string k, bool focusable = true) { return Node(k).key(k).focusable(focusable); }

TEST(SyncFocus, FallsBackToTheFirstFocusableWidgetInTreeOrder) {
  FocusManager focus;
  // The first child, a, is not focusable, so the fallback passes over it to b.
  sync_focus(focus, Node("root").child(field("a", false)).child(field("b")).child(field("c")));
  EXPECT_EQ(focused_key(focus), "b");
  focus.request_focus(WidgetPath::of(IdSegment::key("c")));
  sync_focus(focus, Node("root").child(field("b")).child(Node("w").child(field("c"))));
  // c moved under another parent; its identity, and so the focus, stays.
  EXPECT_EQ(focus.focused(), WidgetId::of(IdSegment::key("c")));
  // The path counts the unkeyed w as child 1, while the id leaves out an index that comes before a
  // key. That is why c has the same id in both trees although its path changed.
  EXPECT_EQ(*focus.focused_path(), WidgetPath::of(IdSegment::index(1), IdSegment::key("c")));
  // Here c is still in the tree but can no longer take focus, which counts as losing it: the
  // fallback picks b.
  sync_focus(focus, Node("root").child(field("b")).child(field("c", false)));
  EXPECT_EQ(focused_key(focus), "b");
  // A retained (hidden) subtree never takes focus.
  FocusManager hidden;
  sync_focus(hidden, Node("root").retained(field("h")));
  EXPECT_EQ(hidden.focused(), std::nullopt);
}

TEST(SyncFocus, ModalsTakeTheFocusAndGiveBackWhatTheySaved) {
  FocusManager focus;
  auto base = [] { return Node("root").child(field("a")).child(field("b")); };
  sync_focus(focus, base());
  // The first sync focused a. Moving to b makes the later restore distinguishable from the
  // fallback, which would choose a again.
  focus.request_focus(WidgetPath::of(IdSegment::key("b")));
  sync_focus(focus, base().child(Node("m").key("m").modal().child(field("ok"))));
  EXPECT_EQ(focus.focused(), WidgetId::of(IdSegment::key("m"), IdSegment::key("ok")));
  ASSERT_EQ(focus.modal_stack().size(), 1u);
  EXPECT_EQ(focus.modal_stack()[0].saved_focus, WidgetId::of(IdSegment::key("b")));
  sync_focus(focus, base());
  EXPECT_EQ(focused_key(focus), "b");
  EXPECT_TRUE(focus.modal_stack().empty());

  // A modal without focusable content leaves nothing focused.
  sync_focus(focus, base().child(Node("m").key("m").modal()));
  EXPECT_EQ(focus.focused(), std::nullopt);
}

TEST(SyncFocus, NestedModalsCloseInStackOrder) {
  FocusManager focus;
  auto m1 = [] { return Node("m1").key("m1").modal().child(field("x")); };
  auto m2 = [] { return Node("m2").key("m2").modal().child(field("y")); };
  sync_focus(focus, Node("root").child(field("a")));
  sync_focus(focus, Node("root").child(field("a")).child(m1()).child(m2()));
  ASSERT_EQ(focus.modal_stack().size(), 2u);
  // Both modals appear in a single sync, yet they stack in tree order as if opened one by one: m1
  // saves a and focuses x, then m2 saves x and focuses y.
  EXPECT_EQ(focus.modal_stack()[1].saved_focus, WidgetId::of(IdSegment::key("m1"), IdSegment::key("x")));
  EXPECT_EQ(focus.focused(), WidgetId::of(IdSegment::key("m2"), IdSegment::key("y")));
  // The older modal closes first: its entry waits under the open one.
  sync_focus(focus, Node("root").child(field("a")).child(m2()));
  EXPECT_EQ(focus.modal_stack().size(), 2u);
  EXPECT_EQ(focus.focused(), WidgetId::of(IdSegment::key("m2"), IdSegment::key("y")));
  // Closing the rest restores what the oldest closed modal saved.
  sync_focus(focus, Node("root").child(field("a")));
  EXPECT_TRUE(focus.modal_stack().empty());
  // The focus m2 saved, x, went away with m1. The entry of m1 was kept in the stack, so the a it
  // saved is still known.
  EXPECT_EQ(focused_key(focus), "a");
}

TEST(ShellReset, APendingSequenceEndsWhenFocusLeavesItsOwner) {
  using render::KeyCode;
  using render::KeyEvent;
  const WidgetId a = WidgetId::of(IdSegment::key("a")), b = WidgetId::of(IdSegment::key("b"));
  // Returns a shell that has received the first g of a "g g" binding and waits for the second. The
  // binding's scope and the focus passed with the key are both the given owner; nullopt stands for
  // a binding without an owner.
  auto pending_shell = [&](std::optional<WidgetId> owner) {
    KeyBinding binding = KeyBinding::create("top", "", [] { return 1; })
                             .sequence({render::key_press(KeyCode::character('g')), render::key_press(KeyCode::character('g'))});
    binding.scope = owner;
    Shell shell(std::chrono::seconds(1));
    shell.add(std::move(binding));
    shell.handle_key(render::key_press(KeyCode::character('g')), owner, std::nullopt, Instant{});
    return shell;
  };
  struct Row {
    std::optional<WidgetId> owner, focused;
    bool still_pending;
  };
  // The sequence survives only while the reported focus equals its owner, and no focus equals no
  // owner. In the second row it began with nothing focused, so focusing a ends it.
  for (const Row& row : std::vector<Row>{{std::nullopt, std::nullopt, true},
                                         {std::nullopt, a, false},
                                         {a, a, true},
                                         {a, b, false},
                                         {a, std::nullopt, false}}) {
    Shell shell = pending_shell(row.owner);
    // Without this check the rows expecting false would also pass if the sequence had never
    // started.
    ASSERT_TRUE(shell.is_pending());
    shell.reset_on_path_change(row.focused);
    EXPECT_EQ(shell.is_pending(), row.still_pending);
  }
}

}  // namespace
}  // namespace vantok::tui::core
