/*
 * Drives the pixel ratio controller with made-up frame times and watches the ratio it picks. The
 * run helper closes the loop: the current ratio sets the cost of a frame, that cost is fed to
 * addFrame, and the new ratio sets the cost of the next one. The tests pin the limits, the single
 * steps down under load, the slower climb back, and the growing wait after a step up that proved
 * too costly.
 */
#include "platform/render/adaptive_pixel_ratio.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tall {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Runs `frames` frames whose duration depends on the ratio drawn at; returns the ratios seen.
std::vector<double> run(AdaptivePixelRatio& a, double device, int frames, const std::function<double(double)>& cost) {
  std::vector<double> seen;
  for (int i = 0; i < frames; ++i) {
    // The cost is taken at the ratio before the frame is added, while the list records the ratio
    // after it, the one the next frame will use.
    a.addFrame(cost(a.ratio(device)), device);
    seen.push_back(a.ratio(device));
  }
  return seen;
}

TEST(AdaptivePixelRatio, FramesOnBudgetDrawAtTheDevicesRatioUpToThree) {
  const struct {
    double device, expected;
  } cases[] = {{1.0, 1.0}, {2.0, 2.0}, {2.625, 2.625}, {3.0, 3.0}, {4.0, 3.0}};
  for (const auto& c : cases) {
    AdaptivePixelRatio a;
    run(a, c.device, 600, [](double) { return kFrame; });
    EXPECT_DOUBLE_EQ(a.ratio(c.device), c.expected) << c.device;
  }
}

TEST(AdaptivePixelRatio, SlowFramesStepDownTowardsOneAndAHalfAndNoFurther) {
  const struct {
    // The floor is 1.5 or the device's own ratio if that is lower, so a device at 1.25 stays at
    // 1.25.
    double device, floor;
  } cases[] = {{3.0, 1.5}, {2.0, 1.5}, {1.25, 1.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    AdaptivePixelRatio a;
    const std::vector<double> seen = run(a, c.device, 2000, [](double) { return 0.040; });
    for (size_t i = 1; i < seen.size(); ++i) {
      EXPECT_LE(seen[i], seen[i - 1]) << "never up while every frame is slow";
      EXPECT_LE(seen[i - 1] - seen[i], AdaptivePixelRatio::kPixelRatioStep + 1e-9) << "one step at a time";
    }
    EXPECT_DOUBLE_EQ(seen.back(), c.floor);
  }
}

TEST(AdaptivePixelRatio, HeadroomBringsTheFullRatioBackStepByStep) {
  AdaptivePixelRatio a;
  run(a, 3.0, 2000, [](double) { return 0.040; });
  ASSERT_DOUBLE_EQ(a.ratio(3.0), 1.5);
  const std::vector<double> seen = run(a, 3.0, 3000, [](double) { return kFrame; });
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_DOUBLE_EQ(seen.back(), 3.0);
  // Entry i is recorded after i + 1 frames, so this one comes a single frame short of the count
  // needed to raise.
  EXPECT_LT(seen[AdaptivePixelRatio::kQuickFramesToRaise - 2], 1.6) << "a wait before the first step up";
}

TEST(AdaptivePixelRatio, StallsAndNonsenseDurationsChangeNothing) {
  AdaptivePixelRatio a;
  // Durations of 0.3 s and more count as stalls, not as slow frames like the 0.040 used above, so
  // even 200 in a row must not lower the ratio.
  for (double seconds : {1.0, 0.3, 0.0, -0.01}) {
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(a.addFrame(seconds, 3.0)) << seconds;
  }
  EXPECT_DOUBLE_EQ(a.ratio(3.0), 3.0);
}

TEST(AdaptivePixelRatio, AStepUpThatProvesTooMuchIsTriedLessAndLessOften) {
  // The device draws in budget at 2.75 but not at 3.
  AdaptivePixelRatio a;
  // The limit of 2.8 lies between two steps. At 3 a frame takes 30 ms and forces a step down; at
  // 2.75 it takes 15 ms and invites a step up, so the controller keeps trying 3 again.
  const std::vector<double> seen = run(a, 3.0, 8000, [](double r) { return r > 2.8 ? 0.030 : 0.015; });
  std::vector<int> raises;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i] > seen[i - 1]) raises.push_back(int(i));
    EXPECT_GE(seen[i], 2.75 - 1e-9) << "frame " << i << ": never lower than the ratio that fits";
  }
  ASSERT_GE(raises.size(), 3u);
  for (size_t i = 2; i < raises.size(); ++i) {
    EXPECT_GE(raises[i] - raises[i - 1], raises[i - 1] - raises[i - 2]) << "the wait never shortens";
  }
  // The loop accepts equal gaps, so this strict check is what proves that the wait really grew
  // after the first failure.
  EXPECT_GT(raises[2] - raises[1], raises[1] - raises[0]);
}

}  // namespace
}  // namespace tall
