// The gap's outline as the head moves across the run in front of a wall: green once lined up,
// red once strayed, unchanged in between.
#include "end_level_fixture.h"

namespace tall {
namespace {

using testing::EndLevelFixture;
using testing::json;

constexpr Color kGreen = EndLevelPoint::kAligned;
constexpr Color kRed = EndLevelPoint::kStrayed;
constexpr Color kAsAuthored{1.0f, 1.0f, 1.0f, 1.0f};

struct Place {
  Vector2 across;  // the head's offset from the gap's centre: (height, side)
  Color outline;   // the outline's colour after a frame there
};

struct OutlineCase {
  const char* name;
  float alignment;  // the controller's minHeadAlignmentDistance
  float accept;     // its minHeadAcceptDistance
  std::vector<Place> path;
};

void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }

class GapOutlineTest : public EndLevelFixture, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(GapOutlineTest, TurnsGreenWithinTheAlignmentAndRedBeyondTheAcceptDistance) {
  const OutlineCase& c = GetParam();
  controllerFields = {{"minHeadAlignmentDistance", c.alignment}, {"minHeadAcceptDistance", c.accept}};
  loadLevel();
  // The first wall stands at the controller; the head waits in front of it, far enough along the
  // run that nothing passes, and is judged from the frame the wall shows.
  const Vector3 gap(kEndLevelX, kGapY, kGapZ);
  for (size_t i = 0; i < c.path.size(); ++i) {
    const Place& p = c.path[i];
    head().setPosition(Vector3(gap.x + 4.0f, gap.y + p.across.x, gap.z + p.across.y));
    if (i == 0) {
      enterEndLevel();
      ASSERT_EQ(gapOf(0), gap);
    } else {
      frame();
    }
    EXPECT_EQ(outlineOf(0), p.outline) << "step " << i << " at (" << p.across.x << ", " << p.across.y << ")";
  }
  EXPECT_EQ(controller().SuccessCount(), 0) << "a head in front of the wall passes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    EndLevel, GapOutlineTest,
    ::testing::Values(
        OutlineCase{"AtThreeQuartersItLinesUp", 0.75f, 0.75f, {{{0.0f, 0.75f}, kGreen}}},
        OutlineCase{"AtThreeQuartersAboveItLinesUp", 0.75f, 0.75f, {{{0.75f, 0.0f}, kGreen}}},
        OutlineCase{"APastThreeQuartersItStrays", 0.75f, 0.75f, {{{0.0f, 0.76f}, kRed}}},
        OutlineCase{"GreenThenRedThenGreen", 0.75f, 0.75f, {{{0.0f, 0.5f}, kGreen}, {{0.0f, 0.76f}, kRed}, {{-0.75f, 0.0f}, kGreen}}},
        // Between the two distances nothing changes, whichever colour came last.
        OutlineCase{"BetweenTheThresholdsKeepsTheLastColour",
                    0.5f,
                    1.0f,
                    {{{0.0f, 0.75f}, kAsAuthored},
                     {{0.0f, 0.5f}, kGreen},
                     {{0.9f, 0.0f}, kGreen},
                     {{0.0f, 1.01f}, kRed},
                     {{0.0f, 0.9f}, kRed}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
