// avoidBox passes over blocks of candidates, and segments, whose bounds keep them clear of the box;
// it must price every candidate exactly as testing each one in full would (the autopilot's play,
// and so every level check, rests on the same choices), boxes grazing the bounds included.
#include "autopilot/rules.h"

#include <gtest/gtest.h>

#include <random>

namespace tall {
namespace {

// Every candidate tested in full, no bounds looked at.
void avoidBoxInFull(const Sight& sight, Plan& plan, const SeenBox& box, float cost, float margin, bool checkPath) {
  const PlaneRect rect = crossSection(sight, box);
  const float headClear = sight.headRadius + margin;
  const float neckClear = sight.neckRadius + margin * 0.5f;
  for (Candidate& c : plan.candidates) {
    bool touches = distanceTo(rect, c.at) < headClear;
    if (!touches && box.neckCanTouch && sight.neckRadius > 0.0f) touches = segmentDistanceTo(rect, plan.neckBase, c.at) < neckClear;
    if (!touches && checkPath) touches = segmentDistanceTo(rect, plan.head, c.at) < sight.headRadius;
    if (touches) c.cost += cost;
  }
}

TEST(AvoidBox, PricesEveryCandidateAsTestingEachInFull) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto within = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
  int touched = 0, spared = 0;
  for (int trial = 0; trial < 400; ++trial) {
    Sight sight;
    // The run along -x, far from the origin at times, so that rounding in the bounds shows.
    const float far = trial % 4 == 0 ? 3000.0f : 0.0f;
    sight.head = Vector3(-far, within(1.0f, 3.0f), within(-1.5f, 1.5f));
    sight.neckBase = Vector3(-far + 0.5f, within(0.5f, 1.2f), within(-0.3f, 0.3f));
    sight.headRadius = within(0.1f, 0.3f);
    sight.neckRadius = trial % 5 == 0 ? 0.0f : within(0.05f, 0.15f);
    Plan plan;
    plan.head = sight.plane(sight.head);
    plan.neckBase = sight.plane(sight.neckBase);
    const int across = 1 + trial % 31, up = 1 + trial % 18;
    for (int i = 0; i < across; ++i) {
      for (int j = 0; j < up; ++j) {
        plan.candidates.push_back({plan.neckBase + Vector2(-1.5f + 0.1f * i, 0.85f + 0.1f * j), within(0.0f, 5.0f)});
      }
    }
    boundCandidates(plan, static_cast<size_t>(1 + trial % 20));
    Plan full = plan;
    for (int b = 0; b < 6; ++b) {
      SeenBox box;
      // Near the reach, grazing it, or far from it.
      const float spread = b < 2 ? 1.0f : b < 4 ? 3.0f : 8.0f;
      const Vector3 centre = sight.head + Vector3(within(-1.0f, 1.0f), within(-spread, spread), within(-spread, spread));
      const Vector3 half(within(0.05f, 1.0f), within(0.02f, 0.6f), within(0.02f, 0.6f));
      box.min = centre - half;
      box.max = centre + half;
      box.neckCanTouch = b % 2 == 0;
      const bool checkPath = b % 3 == 0;
      const float margin = within(0.0f, 0.3f);
      avoidBox(sight, plan, box, 100.0f + b, margin, checkPath);
      avoidBoxInFull(sight, full, box, 100.0f + b, margin, checkPath);
    }
    for (size_t i = 0; i < plan.candidates.size(); ++i) {
      ASSERT_EQ(plan.candidates[i].cost, full.candidates[i].cost) << "trial " << trial << ", candidate " << i;
      (plan.candidates[i].cost > 50.0f ? touched : spared) += 1;
    }
  }
  EXPECT_GT(touched, 1000) << "the boxes touched many candidates";
  EXPECT_GT(spared, 1000) << "and spared many";
}

}  // namespace
}  // namespace tall
