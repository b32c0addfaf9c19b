#include "run_fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_controller.h"
#include "support/hub_watcher.h"

#include <map>

namespace tall {
namespace {

using testing::HubWatcher;
using testing::RunTest;

// What one lion of a level did, by the game time of the frame it was first seen doing it.
struct LionLog {
  std::string name;
  float spawned = -1, leapt = -1, attached = -1, sign = -1;
  bool explodedAtFinish = false;
};

class LionsPlay : public RunTest {
 protected:
  std::vector<EnemyController*> lions() { return world().findAllActive<EnemyController>(); }
  static std::string nameOf(EnemyController& c) { return c.transform().parent()->object().name(); }
  Transform* warningSignOf(EnemyController& c) { return c.transform().child(2); }

  // Notes, after each frame, what every lion of the level is doing.
  void watch(std::map<const EnemyController*, LionLog>& log) {
    const float now = engine().clock.time();
    for (EnemyController* c : lions()) {
      LionLog& l = log[c];
      l.name = nameOf(*c);
      if (l.spawned < 0) l.spawned = now;
      if (l.leapt < 0 && !c->bCanMove && c->bIsAlive) l.leapt = now;
      if (l.attached < 0 && c->bIsAttacking) l.attached = now;
      if (l.sign < 0 && warningSignOf(*c)->object().activeSelf()) l.sign = now;
    }
  }
};

TEST_F(LionsPlay, SixLionsLeapOnAndHangWithTheirSignsUntilTheFinishLineThrowsThemOff) {
  for (const char* level : {"Level1", "Level2"}) {
    SCOPED_TRACE(level);
    HubWatcher finish({"OnPassFinishLine"});
    HubWatcher lose({"OnLose"});
    startRun(level);
    const float started = engine().clock.time();
    std::map<const EnemyController*, LionLog> log;
    for (int i = 0; i < 60 * 30 && finish.count("OnPassFinishLine") == 0; ++i) {
      dodgeBranches();
      watch(log);
    }
    ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
    const float finishAt = engine().clock.time();

    ASSERT_EQ(log.size(), 6u) << "six lions in the level";
    for (const auto& [controller, l] : log) {
      const std::string& name = l.name;
      SCOPED_TRACE(name);
      EXPECT_TRUE(name.rfind("LionLeft_", 0) == 0 || name.rfind("LionMiddle_", 0) == 0 || name.rfind("LionRight_", 0) == 0);
      EXPECT_GT(l.attached, started) << "every lion reaches the giraffe before the finish line";
      EXPECT_GT(l.attached - l.spawned, 1.0f) << "and runs beside it a while first";
    }
    int blinked = 0;
    for (const auto& [controller, l] : log) blinked += l.sign > 0 ? 1 : 0;
    EXPECT_GE(blinked, 4) << "most of them blink their warning before the finish line";

    // The finish line's throw: every lion is off the giraffe, dead and flying.
    for (EnemyController* c : lions()) {
      SCOPED_TRACE(nameOf(*c));
      EXPECT_TRUE(c->BIsExploded());
      EXPECT_FALSE(c->bIsAttacking);
      EXPECT_EQ(c->transform().parent()->parent(), nullptr) << "let go of the giraffe";
      Enemy* body = c->object().getComponent<Enemy>();
      ASSERT_TRUE(body && body->Head());
      EXPECT_GT(body->Head()->getComponent<Rigidbody>()->velocity().y, 3.0f) << "thrown upwards";
    }
    // Long enough for every attack to have run out: nobody kills from the air. (The walls past the
    // finish line may still end the run; that death has no attack's effect and is no loss.)
    seconds(8.0f, [&] { dodgeBranches(); });
    EXPECT_EQ(world().find("DeathPuff"), nullptr) << "no lion's attack ran its course";
    EXPECT_EQ(lose.count("OnLose"), 0);
    EXPECT_GT(finishAt - started, 15.0f);
  }
}

TEST_F(LionsPlay, AnIdlePlayerWhoseLionsAttackRunsOutDiesOfTheAttackAndLoses) {
  HubWatcher lose({"OnLose"});
  startRun("Level1");
  // The level's first lion, with its attack cut short so that it runs out long before the finish.
  EnemyController* first = nullptr;
  frames(10);
  for (EnemyController* c : lions()) first = c;
  ASSERT_NE(first, nullptr) << "a lion is sent at the start";
  first->AttackDuration(2.5f);
  Handle<EnemyController> killer(first);
  seconds(12.0f);  // no finger on the screen
  EXPECT_FALSE(player().BIsAlive());
  EXPECT_EQ(lose.count("OnLose"), 1);
  EXPECT_NE(world().find("DeathPuff"), nullptr) << "the death of an attack has its effect";
  EXPECT_GT(player().Health(), 0) << "the giraffe died of the lion, not of branches";
  ASSERT_TRUE(killer);
  EXPECT_FALSE(killer->bIsAttacking) << "the lost game made it let go";
  EXPECT_TRUE(killer->bIsAlive);
}

}  // namespace
}  // namespace tall
