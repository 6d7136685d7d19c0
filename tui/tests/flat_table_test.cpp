#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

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

// Refills after a clear take over the previous fill's entries while the
// keys come in the same order; a refill that leaves that order, skips keys,
// erases or asks for keys not added yet must still answer as a fresh map.
TEST(FlatMap, RefillsInTheSameOrderOrNotMatchAStandardMap) {
  FlatMap<int, int, Clumped> map;
  std::unordered_map<int, int> reference;
  std::mt19937 random(11);
  std::vector<int> order;
  for (int k = 0; k < 120; ++k) order.push_back(k);
  for (int round = 0; round < 300; ++round) {
    map.clear();
    reference.clear();
    // Mostly the last order again; now and then a key skipped, a new key
    // in between, a lookup of a key still to come, an erase.
    std::size_t step = 0;
    auto add = [&](int key) {
      const int value = round * 1000 + static_cast<int>(step);
      if (++step % 3 == 0) {
        map.try_emplace(key, value);
        reference.try_emplace(key, value);
      } else {
        map.insert_or_assign(key, value);
        reference.insert_or_assign(key, value);
      }
      if (step % 17 == 0) expect_same(map, reference);
    };
    for (const int key : order) {
      const auto roll = random() % 40;
      if (roll == 0) continue;
      if (roll == 1) add(static_cast<int>(1000 + random() % 200));
      if (roll == 2) {
        const int ahead = static_cast<int>(random() % 130);
        EXPECT_EQ(map.contains(ahead), reference.contains(ahead)) << round;
      }
      if (roll == 3 && !reference.empty()) {
        const int gone = reference.begin()->first;
        EXPECT_EQ(map.erase(gone), reference.erase(gone));
      }
      add(key);
    }
    expect_same(map, reference);
    for (int k = 0; k < 130; ++k) EXPECT_EQ(map.contains(k), reference.contains(k)) << round << " " << k;
    // The order the map iterates in is the next round's.
    order.clear();
    for (const auto& [k, v] : map) order.push_back(k);
  }
}

}  // namespace
}  // namespace vantok::tui
