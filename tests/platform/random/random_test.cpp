/*
 * Checks the random generator at three levels: the raw 32-bit stream, the mapping from raw bits to
 * floats, and the ranged draws that game code calls. The mapping functions are tested apart from
 * the generator because their extreme inputs, all bits clear and all bits set, would hardly ever
 * turn up in a random draw. Float ranges include both ends, while int ranges include the first and
 * exclude the second, whichever is larger. All seeds are fixed, so even the statistical tests give
 * the same result on every run.
 */
#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

namespace tall {
namespace {

TEST(Random, RawStreamMatchesThePublishedPcg32Sequence) {
  // The reference implementation's demo output for seed 42, stream 54.
  Rng rng(42, 54);
  const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
  for (uint32_t want : expected) EXPECT_EQ(rng.nextU32(), want);
}

// Draws a mixed sequence, the way game code interleaves calls.
std::vector<float> drawMixed(Rng& rng, int n) {
  // Each round adds three values, so 200 rounds give 600. Mixing the kinds shows that two
  // generators stay in step whichever call comes next.
  std::vector<float> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(rng.range(-3.0f, 7.0f));
    out.push_back(static_cast<float>(rng.range(0, 3)));
    out.push_back(rng.random01());
  }
  return out;
}

TEST(Random, EqualSeedsGiveEqualSequences) {
  Rng a(1234), b(1234), other(1235);
  std::vector<float> fromA = drawMixed(a, 200);
  EXPECT_EQ(fromA, drawMixed(b, 200));
  EXPECT_NE(fromA, drawMixed(other, 200));

  // Copying forks the stream; reseeding restarts it.
  Rng fork = a;
  // If the copy shared its state with the original, the second call would carry on where the first
  // stopped and give other values.
  EXPECT_EQ(drawMixed(a, 50), drawMixed(fork, 50));
  a.seed(1234);
  // By now the generator is 250 rounds along, so matching the first 200 rounds proves that seeding
  // drops all earlier state.
  EXPECT_EQ(drawMixed(a, 200), fromA);
  EXPECT_EQ(Rng(), Rng(kDefaultRandomSeed));
}

TEST(Random, GlobalStreamFollowsSeedRandom) {
  // The global stream is shared by the whole process; seeding it here makes the result independent
  // of what drew from it before.
  seedRandom(99);
  Rng same(99);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(randomRange(0.0f, 5.0f), same.range(0.0f, 5.0f));
    EXPECT_EQ(randomRange(-10, 10), same.range(-10, 10));
    EXPECT_EQ(random01(), same.random01());
  }
}

TEST(Random, MappedValuesArePinnedAcrossPlatforms) {
  // The same numbers must come out of the native and the web build: replays and level checks
  // compare runs bit for bit. A change here changes every recorded run.
  Rng rng(7);
  // Braced lists are evaluated from left to right, so the order of the draws is fixed; as function
  // arguments it would not be. Adding, removing or moving a draw changes the values after it.
  const std::array<int, 4> ints = {rng.range(0, 100), rng.range(0, 100), rng.range(-50, 50), rng.range(10, 0)};
  const std::array<float, 3> floats = {rng.range(0.0f, 10.0f), rng.range(-1.0f, 1.0f), rng.random01()};
  EXPECT_EQ(ints, (std::array<int, 4>{69, 99, 1, 8}));
  EXPECT_EQ(floats, (std::array<float, 3>{8.37602329f, -0.507454753f, 0.923645258f}));
}

TEST(RandomMapping, UnitMappingReachesBothEnds) {
  EXPECT_EQ(unitFromBits(0u), 0.0f);
  EXPECT_EQ(unitFromBits(0xFFu), 0.0f);  // only the top 24 bits count
  EXPECT_EQ(unitFromBits(0xFFFFFFFFu), 1.0f);
  EXPECT_EQ(unitFromBits(0xFFFFFF00u), 1.0f);
  // The top 24 bits are one below their maximum here, so this is the largest input that must stay
  // under 1.
  EXPECT_LT(unitFromBits(0xFFFFFEFFu), 1.0f);
  // Half of the 24-bit range is 8388608 of 16777215 steps, slightly more than a half, hence the
  // tolerance.
  EXPECT_NEAR(unitFromBits(0x80000000u), 0.5f, 1e-6f);
}

struct FloatRangeCase {
  float a, b;
};

// Ranges that break simple formulas. For {1e8, 0.1}, a + (b - a) in floats gives 0 and not 0.1,
// because the small end is lost in the subtraction. From -FLT_MAX to FLT_MAX the width itself
// overflows to infinity. The others are reversed, empty, tiny, or two neighbouring floats with
// nothing between them.
const FloatRangeCase kFloatRanges[] = {
    {0.0f, 1.0f},   {-3.0f, 7.0f},     {7.0f, -3.0f},        {0.1f, 1e8f}, {-1e-30f, 1e-30f},
    {1e8f, 0.1f},   {-FLT_MAX, FLT_MAX}, {FLT_MAX, -FLT_MAX}, {5.0f, 5.0f}, {1.0f, 1.0000001f},
};

TEST(RandomMapping, RangeEndsAreExactAndNothingFallsOutside) {
  for (const FloatRangeCase& c : kFloatRanges) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
    EXPECT_EQ(rangeFromUnit(unitFromBits(0u), c.a, c.b), c.a);
    EXPECT_EQ(rangeFromUnit(unitFromBits(0xFFFFFFFFu), c.a, c.b), c.b);
    float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    // The counter has 64 bits so that it can pass 0xFFFFFFFF and end the loop; a 32-bit one would
    // wrap round forever. The stride of 6357089 gives 676 samples, and being odd it varies the low
    // bits too.
    for (uint64_t raw = 0; raw <= 0xFFFFFFFFu; raw += 0x10001u * 97u) {
      float v = rangeFromUnit(unitFromBits(static_cast<uint32_t>(raw)), c.a, c.b);
      ASSERT_GE(v, lo) << "raw " << raw;
      ASSERT_LE(v, hi) << "raw " << raw;
    }
  }
}

TEST(Random, FloatRangesStayInsideAndHandleReversedAndEmptyRanges) {
  Rng rng(5);
  for (const FloatRangeCase& c : kFloatRanges) {
    float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    for (int i = 0; i < 2000; ++i) {
      float v = rng.range(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
    }
  }
  EXPECT_EQ(rng.range(2.5f, 2.5f), 2.5f);
  EXPECT_EQ(rng.range(-0.0f, -0.0f), -0.0f);
}

struct IntRangeCase {
  int a, b;
  int expectedMin, expectedMax;
};

TEST(Random, IntRangesIncludeAExcludeBAndReachEveryValue) {
  // The first end is included and the second excluded in both directions: (0, 3) gives 0 to 2,
  // while (3, 0) gives 1 to 3. Equal ends give that one value.
  const IntRangeCase cases[] = {
      {0, 3, 0, 2},   {3, 0, 1, 3},     {-2, 2, -2, 1}, {2, -2, -1, 2},
      {5, 6, 5, 5},   {6, 5, 6, 6},     {4, 4, 4, 4},   {-7, -7, -7, -7},
  };
  for (const IntRangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "range(" << c.a << ", " << c.b << ")");
    for (uint64_t seed = 0; seed < 20; ++seed) {
      Rng rng(seed);
      // Start the wrong way round so that the first draw replaces both. With at most four possible
      // values, 200 draws are ample to reach both ends.
      int lo = INT_MAX, hi = INT_MIN;
      for (int i = 0; i < 200; ++i) {
        int v = rng.range(c.a, c.b);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      EXPECT_EQ(lo, c.expectedMin) << "seed " << seed;
      EXPECT_EQ(hi, c.expectedMax) << "seed " << seed;
    }
  }
}

TEST(Random, IntRangesSpanningTheWholeIntTypeDoNotOverflow) {
  Rng rng(11);
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 1000; ++i) {
    // The span of 2^32 - 1 does not fit in an int, so b - a in plain int arithmetic would
    // overflow.
    int up = rng.range(INT_MIN, INT_MAX);
    int down = rng.range(INT_MAX, INT_MIN);
    EXPECT_NE(up, INT_MAX);
    EXPECT_NE(down, INT_MIN);
    sawNegative |= up < 0;
    sawPositive |= up > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, BoundedDrawsAreUnbiasedForAwkwardSpans) {
  // With n = 3 * 2^30 a plain modulo would put half the draws below 2^30 instead of a third.
  Rng rng(3);
  // A bound of 0 leaves no valid result; it must give 0 and not divide by zero.
  EXPECT_EQ(rng.below(0), 0u);
  EXPECT_EQ(rng.below(1), 0u);
  // There are 4 * 2^30 raw values. A modulo would fold the last 2^30 of them onto the first, so
  // values below 2^30 would come up twice as often as the rest.
  const uint32_t n = 0xC0000000u;
  int low = 0;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    uint32_t v = rng.below(n);
    ASSERT_LT(v, n);
    if (v < 0x40000000u) ++low;
  }
  // The standard error for 30000 draws is about 0.003, so 0.02 leaves ample room while a biased
  // share of 0.5 fails clearly.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.02);
}

// Pearson's statistic of observed counts against an even spread.
double chiSquare(const std::vector<int>& counts, int draws) {
  // For example, counts of 12 and 8 from 20 draws have an expected 10 each and give 4 / 10 + 4 /
  // 10 = 0.8. An even spread gives 0.
  double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double sum = 0.0;
  for (int c : counts) sum += (c - expected) * (c - expected) / expected;
  return sum;
}

TEST(Random, DrawsAreRoughlyUniform) {
  // Fixed seeds, so the bounds (far beyond the 0.1% critical values) can never flake.
  const int draws = 100000;
  Rng ints(2024);
  std::vector<int> intCounts(10, 0);
  for (int i = 0; i < draws; ++i) ++intCounts[static_cast<size_t>(ints.range(0, 10))];
  EXPECT_LT(chiSquare(intCounts, draws), 40.0);  // 9 degrees of freedom

  Rng floats(2025);
  std::vector<int> floatCounts(20, 0);
  double sum = 0.0;
  for (int i = 0; i < draws; ++i) {
    float v = floats.range(-1.0f, 1.0f);
    sum += v;
    // The range includes 1, which would give (1 + 1) * 10 = 20, one past the last bin, so it is
    // counted in bin 19.
    floatCounts[std::min<size_t>(19, static_cast<size_t>((v + 1.0f) * 10.0f))]++;
  }
  EXPECT_LT(chiSquare(floatCounts, draws), 55.0);  // 19 degrees of freedom
  EXPECT_NEAR(sum / draws, 0.0, 0.01);
}

}  // namespace
}  // namespace tall
