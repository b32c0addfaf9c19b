#include "giraffe_fixture.h"
#include "support/hub_watcher.h"

#include <cmath>

namespace tall {
namespace {

using testing::expectNear;
using testing::GiraffeTest;
using testing::HubWatcher;

class Dance : public GiraffeTest {
 protected:
  void pressX() { pointer.push({InputEventKind::KeyDown, Vector2(0.0f), Key::X, 0}); }
  void releaseX() { pointer.push({InputEventKind::KeyUp, Vector2(0.0f), Key::X, 0}); }
  // The head's offset from its rest position after `steps` dance steps with a start offset `first`.
  Vector3 circle(Vector3 first, int steps) { return angleAxis(8.0f * static_cast<float>(steps), gameDirection) * first; }
};

TEST_F(Dance, TheXKeyStartsADanceThatNothingEnds) {
  controllerFields["runSpeed"] = 2.0;
  gameDirection = Vector3(1.0f, 0.0f, 0.0f);
  loadLevel();
  EventManager::StartGameEvent();
  frame();
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  const int64_t pressFrame = engine().clock.frameCount() + 1;
  pressX();
  frame();
  releaseX();
  EXPECT_EQ(watch.count("OnDance"), 0) << "the zero delay is waited out to the next frame";
  const Vector3 beforeDance = giraffe().position();
  frame();
  ASSERT_EQ(watch.order(), (std::vector<std::string>{"OnDance"}));
  EXPECT_EQ(watch.fires()[0].frame, pressFrame + 1);
  EXPECT_TRUE(player().BCanDance());
  expectNear(giraffe().position(), beforeDance, "the run stands still while the giraffe dances");

  // The giraffe faces the fixed dance heading after the 0.5 s turn, whatever it faced before.
  frames(4);
  const Quaternion heading = eulerToRotation(Vector3(0.0f, -45.0f, 0.0f));
  EXPECT_NEAR(std::abs(glm::dot(giraffe().rotation(), heading)), 1.0f, 1e-5f);
  frames(40);
  EXPECT_TRUE(player().BCanDance()) << "a dance by key has no end of its own";
  EXPECT_EQ(watch.count("OnWin"), 0);
}

TEST_F(Dance, TheHeadCirclesTheGameDirectionByAFixedAnglePerStep) {
  struct Case {
    const char* name;
    int routines;  // dances started before the first step
  };
  const Case cases[] = {{"one dance", 1}, {"two dances turn it twice as fast", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gameDirection = Vector3(1.0f, 0.0f, 0.0f);
    loadLevel();
    HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
    placeHead(Vector3(0.5f, 3.5f, 0.0f));  // the first step puts it back to rest first
    for (int i = 0; i < c.routines; ++i) player().StartDanceRoutine(0.0f);
    frame();
    EXPECT_EQ(watch.count("OnDance"), c.routines);
    // The head's forward is the giraffe's, (0, 0, 1), at the first step, a quarter off the game
    // direction; the radius is 0.25. A dance's first frame takes two steps: one when its delay
    // ends, in the routine phase, and one at that same frame's end.
    const Vector3 first(0.0f, 0.0f, 0.25f);
    expectNear(head().localPosition(), headLocal + circle(first, 2 * c.routines), "first frame", 1e-5f);
    frames(10);
    expectNear(head().localPosition(), headLocal + circle(first, 12 * c.routines), "ten frames on", 1e-4f);
  }
}

TEST_F(Dance, TheBodySwaysAboutTheGameDirection) {
  gameDirection = Vector3(1.0f, 0.0f, 0.0f);
  loadLevel();
  player().StartDanceRoutine(0.0f);
  for (int f = 0; f < 6; ++f) {
    frame();
    // Five degrees each way with a period of pi seconds of game time.
    const float degrees = std::sin(engine().clock.time() * 2.0f) * 5.0f;
    const Quaternion expected = angleAxis(degrees, gameDirection);
    EXPECT_NEAR(std::abs(glm::dot(engine().world.find("Giraffe/Body")->transform().localRotation(), expected)), 1.0f,
                1e-6f)
        << "frame " << f;
  }
}

TEST_F(Dance, AHeadLookingAlongTheGameDirectionStaysOnOnePoint) {
  // The fixture's game direction, (0, 0, 1), is the head's forward.
  loadLevel();
  player().StartDanceRoutine(0.0f);
  frames(5);
  expectNear(head().localPosition(), headLocal + Vector3(0.0f, 0.0f, 0.25f), "one point off its rest", 1e-5f);
}

TEST_F(Dance, ASecondDanceGoesOnFromWhereTheCircleWas) {
  gameDirection = Vector3(1.0f, 0.0f, 0.0f);
  playerFields["danceToWinDelay"] = 0.5;
  loadLevel();
  player().BIsPlayingEndLevel(true);
  player().OnDeath(false);  // dances, and the delay ends it 4 frames later
  frames(6);
  ASSERT_FALSE(player().BCanDance());
  const Vector3 stopped = head().localPosition() - headLocal;
  placeHead(Vector3(0.7f, 2.2f, 0.1f));  // not put back to rest a second time
  const Vector3 moved = head().localPosition();
  player().StartDanceRoutine(0.0f);
  frame();
  expectNear(head().localPosition(), headLocal + angleAxis(16.0f, gameDirection) * stopped, "two steps on", 1e-5f);
  EXPECT_NE(head().localPosition(), moved);
}

TEST_F(Dance, TheDelayHoldsTheDanceBack) {
  loadLevel();
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  const int64_t start = engine().clock.frameCount();
  player().StartDanceRoutine(0.5f);
  frames(3);
  EXPECT_FALSE(player().BCanDance());
  frame();
  ASSERT_EQ(watch.count("OnDance"), 1);
  EXPECT_EQ(watch.fires()[0].frame, start + 4);
  EXPECT_TRUE(player().BCanDance());
}

}  // namespace
}  // namespace tall
