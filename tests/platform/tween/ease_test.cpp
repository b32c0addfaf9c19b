/*
 * Checks the easing curves as plain functions from progress to value, with no tween running. One
 * test walks the whole enum for names and end values, one fixes which spellings are accepted, and
 * one samples the curves to confirm their shapes.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tall {
namespace {

TEST(Ease, EveryCurveIsFoundByItsNameAndPinnedAtBothEnds) {
  // Relies on the enum values running from 0 to kEaseCount - 1 without gaps. The ends are compared
  // exactly, since a tween must land on its target and not merely near it.
  for (int i = 0; i < kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(easeName(e));
    EXPECT_EQ(easeFromName(easeName(e)), e);
    EXPECT_EQ(evaluateEase(e, 0.0f), 0.0f);
    EXPECT_EQ(evaluateEase(e, 1.0f), 1.0f);
    // Outside [0, 1] the curve holds its end values instead of running off.
    EXPECT_EQ(evaluateEase(e, -0.5f), 0.0f);
    EXPECT_EQ(evaluateEase(e, 2.0f), 1.0f);
  }
}

// The match is exact: letter case, spaces, extra letters and partial names are all refused with an
// empty optional.
TEST(Ease, NamesAreTheLevelDataSpellingsOnly) {
  EXPECT_EQ(easeFromName("OutBack"), Ease::OutBack);
  EXPECT_EQ(easeFromName("InOutBack"), Ease::InOutBack);
  EXPECT_EQ(easeFromName("InBack"), Ease::InBack);
  EXPECT_EQ(easeFromName("Linear"), Ease::Linear);
  for (const char* bad : {"", "outback", "Out Back", "OutBackX", "Quad"}) {
    EXPECT_FALSE(easeFromName(bad).has_value()) << bad;
  }
}

TEST(Ease, CurvesHaveTheirShapes) {
  EXPECT_FLOAT_EQ(evaluateEase(Ease::Linear, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(evaluateEase(Ease::InOutQuad, 0.5f), 0.5f);
  // The default curve starts fast and slows into the target.
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  // An out-quad curve is 1 - (1 - t)², so halfway through the time it has covered 1 - 0.25 = 0.75
  // of the way.
  EXPECT_FLOAT_EQ(evaluateEase(kDefaultEase, 0.5f), 0.75f);

  // Starts from 0 and samples t from 0.01 to 0.99, then checks that the curves leave the range
  // from 0 to 1 by more than 0.05: OutBack above, InBack below and InOutBack on both sides.
  float highest = 0.0f, lowest = 0.0f, lowestInOut = 0.0f, highestInOut = 0.0f;
  for (int i = 1; i < 100; ++i) {
    float t = static_cast<float>(i) / 100.0f;
    highest = std::max(highest, evaluateEase(Ease::OutBack, t));
    lowest = std::min(lowest, evaluateEase(Ease::InBack, t));
    lowestInOut = std::min(lowestInOut, evaluateEase(Ease::InOutBack, t));
    highestInOut = std::max(highestInOut, evaluateEase(Ease::InOutBack, t));
  }
  EXPECT_GT(highest, 1.05f) << "OutBack overshoots the target";
  EXPECT_LT(lowest, -0.05f) << "InBack pulls back below the start first";
  EXPECT_LT(lowestInOut, -0.05f);
  EXPECT_GT(highestInOut, 1.05f);
}

}  // namespace
}  // namespace tall
