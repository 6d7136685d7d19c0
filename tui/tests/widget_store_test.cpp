/*
 * Checks how widget state is kept by widget id, with one slot per id that holds a single type.
 * Mutable access fills an empty slot with a default and panics when the slot holds another type,
 * while reads leave the store alone and fall back to a shared default. `SharedState` also tracks
 * the mounted widget type, and a change of that type empties the slot.
 */
#include <string>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/widget_store.hpp"

namespace vantok::tui {
namespace {

struct TabsState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::navigation::tabs::TabsState";
  std::size_t selected = 0;
};
struct DataTableState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::collections::data_table::DataTableState";
  std::string sort = "none";
};

const WidgetId kId = WidgetId::of(IdSegment::index(2), IdSegment::index(1));

TEST(WidgetStore, MutableAccessCreatesTheDefaultOnceAndKeepsChanges) {
  WidgetStore store;
  TabsState& first = store.state_mut<TabsState>(kId);
  EXPECT_EQ(first.selected, 0u);
  first.selected = 3;
  EXPECT_EQ(store.state_mut<TabsState>(kId).selected, 3u);
  // The same address must come back, because callers may hold the reference while others ask for
  // the same id.
  EXPECT_EQ(&store.state_mut<TabsState>(kId), &first);
  EXPECT_EQ(store.size(), 1u);
}

TEST(WidgetStore, TypeMismatchStopsWithTheIdAndTheRequestedType) {
  WidgetStore store;
  store.state_mut<DataTableState>(kId);
  std::string message = testing::panic_message([&] { store.state_mut<TabsState>(kId); });
  EXPECT_EQ(message,
            "WidgetStore state type mismatch at WidgetId[2 \u2192 1]: requested "
            "vantok_tui::widgets::navigation::tabs::TabsState. A component currently has one state slot; use an "
            "aggregate state type.");
}

TEST(WidgetStore, MismatchMessageEscapesKeys) {
  WidgetStore store;
  const WidgetId id = WidgetId::of(IdSegment::key("\x1b]0;pwned\x07"));
  store.state_mut<DataTableState>(id);
  std::string message = testing::panic_message([&] { store.state_mut<TabsState>(id); });
  EXPECT_EQ(message.find('\x1b'), std::string::npos);
  EXPECT_NE(message.find("WidgetId[\"\\u{1b}]0;pwned\\u{7}\"]"), std::string::npos) << message;
}

TEST(WidgetStore, ReadingNeverInsertsAndFallsBackToTheThreadDefault) {
  WidgetStore store;
  const TabsState& unset = store.state<TabsState>(kId);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(&unset, &thread_default<TabsState>());
  // Ids without a slot share one default object, so the reference is the same whatever the id.
  EXPECT_EQ(&store.state<TabsState>(WidgetId::of(IdSegment::key("other"))), &unset);

  // A slot of another type is no error when reading: the default answers.
  store.state_mut<DataTableState>(kId);
  EXPECT_EQ(&store.state<TabsState>(kId), &unset);
  EXPECT_EQ(store.find<TabsState>(kId), nullptr);
  EXPECT_NE(store.find<DataTableState>(kId), nullptr);
}

TEST(WidgetStore, MarkMountedDropsStateWhenTheTypeChanges) {
  struct A {};
  struct B {};
  SharedState shared;
  EXPECT_FALSE(shared.mark_mounted(kId, type_id<A>()));
  shared.store.state_mut<TabsState>(kId).selected = 4;
  // Mounting the same type again returns true and keeps the 4. The first mount and the change to
  // `B` both return false, and the change also drops the slot.
  EXPECT_TRUE(shared.mark_mounted(kId, type_id<A>()));
  EXPECT_EQ(shared.store.state_mut<TabsState>(kId).selected, 4u);
  EXPECT_FALSE(shared.mark_mounted(kId, type_id<B>()));
  EXPECT_FALSE(shared.store.contains(kId));
}

TEST(TypeIdentity, NamesAndEquality) {
  struct Local {};
  EXPECT_EQ(type_id<TabsState>(), type_id<TabsState>());
  EXPECT_NE(type_id<TabsState>(), type_id<DataTableState>());
  EXPECT_EQ(type_id<TabsState>().name(), "vantok_tui::widgets::navigation::tabs::TabsState");
  EXPECT_EQ(type_name<int>(), "int");
  EXPECT_NE(type_name<Local>().find("Local"), std::string_view::npos);
}

}  // namespace
}  // namespace vantok::tui
