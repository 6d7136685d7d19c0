#include <cstdint>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {
namespace {

// Few distinct hashes, so that probe runs are long and erases shift them.
struct Clumped {
  std::size_t operator()(int k) const { return static_cast<std::size_t>(k % 7); }
};

template <class Map, class Reference>
void expect_same(const Map& map, const Reference& reference) {
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [k, v] : reference) {
    auto it = map.find(k);
    ASSERT_NE(it, map.end()) << k;
    EXPECT_EQ(it->second, v) << k;
  }
  std::size_t walked = 0;
  for (const auto& [k, v] : map) {
    ++walked;
    EXPECT_EQ(reference.at(k), v);
  }
  EXPECT_EQ(walked, reference.size());
}

TEST(FlatMap, MatchesAStandardMapThroughInsertsErasesAndClears) {
  FlatMap<int, int, Clumped> map;
  std::unordered_map<int, int> reference;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const int key = static_cast<int>(random() % 200);
    switch (random() % 8) {
      case 0: case 1: case 2:
        map.insert_or_assign(key, step);
        reference.insert_or_assign(key, step);
        break;
      case 3:
        map.try_emplace(key, -step);
        reference.try_emplace(key, -step);
        break;
      case 4: case 5:
        EXPECT_EQ(map.erase(key), reference.erase(key));
        break;
      case 6:
        map.erase_if([&](const auto& e) { return e.first % 5 == key % 5; });
        std::erase_if(reference, [&](const auto& e) { return e.first % 5 == key % 5; });
        break;
      default:
        if (step % 997 == 0) {
          map.clear();
          reference.clear();
        }
        EXPECT_EQ(map.contains(key), reference.contains(key));
    }
    if (step % 101 == 0) expect_same(map, reference);
  }
  expect_same(map, reference);
}

TEST(FlatMap, ClearingKeepsTheStorageOfPathKeyedTables) {
  FlatMap<WidgetPath, int> map;
  auto fill = [&] {
    for (std::size_t i = 0; i < 100; ++i) map.insert_or_assign(WidgetPath::of(IdSegment::index(i)), 1);
  };
  fill();
  const auto* first = &*map.begin();
  map.clear();
  fill();
  EXPECT_EQ(&*map.begin(), first);
  EXPECT_EQ(map.size(), 100u);
  FlatMap<WidgetPath, int> copy = map;
  EXPECT_EQ(copy, map);
  copy.erase(WidgetPath::of(IdSegment::index(3)));
  EXPECT_FALSE(copy == map);
  EXPECT_FALSE(copy.contains(WidgetPath::of(IdSegment::index(3))));
  EXPECT_TRUE(copy.contains(WidgetPath::of(IdSegment::index(99))));
}

}  // namespace
}  // namespace vantok::tui
