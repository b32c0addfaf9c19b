// Every level of the build list against players other than the quick autopilot: one who presses
// Play and never steers must lose it, one who steers at a person's pace (a quarter second late, a
// finger of limited speed) must win it.
#include "autopilot_fixture.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace tall {
namespace {

using testing::AutopilotTest;
using testing::Outcome;

constexpr float kLevelLimit = 240.0f;  // game seconds: far longer than any level runs
// The levels where a player who never steers dies of a lion's attack.
const std::set<std::string> kKilledByALion = {"Level1", "Level2"};

class LevelPlayers : public AutopilotTest, public ::testing::WithParamInterface<int> {
 protected:
  // Plays the level from its start screen to its win or loss.
  Outcome play() {
    hub.clear();
    load(GetParam());
    playUntil([&] { return outcome().wins > 0 || outcome().losses > 0; }, kLevelLimit);
    return outcome();
  }
};

TEST_P(LevelPlayers, APlayerWhoNeverSteersLosesIt) {
  AutopilotOptions idle;
  idle.steer = false;
  usePilot(idle);
  const Outcome outcome = play();
  const std::string name = engine().scenes.sceneName(GetParam());
  EXPECT_EQ(outcome.starts, 1) << "Play is pressed";
  EXPECT_EQ(outcome.wins, 0) << name << " is won without steering";
  EXPECT_EQ(outcome.losses, 1) << name;
  EXPECT_EQ(outcome.finishLines, 0) << "lost before the finish line, not in the walls";
  // In the hand-made levels the first lion kills a player who never steers: the hive hanging in the
  // head's line stings it, so the cutter has nothing left to drop onto the lion.
  if (kKilledByALion.count(name)) {
    EXPECT_NE(engine().world.find("DeathPuff"), nullptr) << name << ": the death of a lion's attack has its effect";
    EXPECT_LT(outcome.heartsLost, 3) << name << ": a lion killed it, not the branches";
  }
}

TEST_P(LevelPlayers, APlayerAtAPersonsPaceWinsIt) {
  usePilot(humanPacedAutopilot());
  const Outcome outcome = play();
  const std::string name = engine().scenes.sceneName(GetParam());
  EXPECT_EQ(outcome.losses, 0) << name << " was lost (" << outcome.heartsLost << " hearts)";
  EXPECT_EQ(outcome.wins, 1) << name << " was not won";
  EXPECT_EQ(outcome.finishLines, 1);
}

TEST_F(AutopilotTest, AtAPersonsPaceItStartsSteeringAQuarterSecondLateAndDragsNoFasterThanAFinger) {
  const AutopilotOptions human = humanPacedAutopilot();
  usePilot(human);
  recordInput = true;
  load(testing::kFirstLevel);
  playUntil([&] { return outcome().finishLines > 0 || outcome().losses > 0; }, kLevelLimit);
  ASSERT_EQ(outcome().finishLines, 1);
  // After the Play tap the finger goes down to steer; it drags only once a sight is a quarter
  // second old.
  size_t tapEnd = 0;
  while (tapEnd < sent.size() && sent[tapEnd].second.kind != InputEventKind::PointerUp) ++tapEnd;
  ASSERT_LT(tapEnd + 1, sent.size());
  const float steeringFrom = sent[tapEnd + 1].first;
  float firstDrag = -1.0f, fastest = 0.0f;
  Vector2 at{0.0f};
  for (size_t i = tapEnd + 1; i < sent.size(); ++i) {
    const InputEvent& e = sent[i].second;
    if (e.kind == InputEventKind::PointerMove) {
      if (firstDrag < 0.0f) firstDrag = sent[i].first;
      fastest = std::max(fastest, glm::distance(e.position, at));
    }
    at = e.position;
  }
  ASSERT_GE(firstDrag, 0.0f) << "it steers";
  EXPECT_GE(firstDrag - steeringFrom, human.reactionDelay - 1.0f / 60.0f);
  const float perFrame = human.fingerSpeed * engine().input.screenSize().x / 60.0f;
  EXPECT_LE(fastest, perFrame + 0.01f) << "pixels in one frame";
}

INSTANTIATE_TEST_SUITE_P(BuildList, LevelPlayers, ::testing::ValuesIn(testing::levelIndexes()), testing::sceneParamName);

}  // namespace
}  // namespace tall
