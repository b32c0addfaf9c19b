#include "platform/core/flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace tall {
namespace {

// Random inserts, overwrites and erases over a small key range (so that probe runs collide, wrap
// around the end of the array and are cut by erases) agree with the standard map at every step.
TEST(FlatMapTest, AgreesWithTheStandardMapThroughInsertsOverwritesAndErases) {
  for (uint64_t keyRange : {8ull, 40ull, 1000ull}) {
    FlatMap<uint64_t, int> map(4);
    std::unordered_map<uint64_t, int> ref;
    std::mt19937_64 rng(keyRange);
    for (int step = 0; step < 20000; ++step) {
      const uint64_t key = (rng() % keyRange) << 32 | (rng() % 3);  // packed pairs, as the physics keys
      if (rng() % 3 == 0) {
        ASSERT_EQ(map.erase(key), ref.erase(key) == 1) << step;
      } else {
        map.set(key, step);
        ref[key] = step;
      }
      ASSERT_EQ(map.size(), ref.size()) << step;
    }
    for (uint64_t k = 0; k < keyRange; ++k) {
      for (uint64_t low = 0; low < 3; ++low) {
        const uint64_t key = k << 32 | low;
        const auto it = ref.find(key);
        const int* v = map.find(key);
        ASSERT_EQ(v != nullptr, it != ref.end()) << key;
        if (v) {
          EXPECT_EQ(*v, it->second);
        }
      }
    }
  }
}

TEST(FlatMapTest, PointerKeysAndClear) {
  int objects[64];
  FlatMap<const int*, uint32_t> map;
  for (uint32_t i = 0; i < 64; ++i) map.set(&objects[i], i);
  EXPECT_EQ(map.size(), 64u);
  for (uint32_t i = 0; i < 64; i += 2) EXPECT_TRUE(map.erase(&objects[i]));
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t* v = map.find(&objects[i]);
    ASSERT_EQ(v != nullptr, i % 2 == 1) << i;
    if (v) {
      EXPECT_EQ(*v, i);
    }
  }
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains(&objects[1]));
}

}  // namespace
}  // namespace tall
