#include "run_fixture.h"

#include "enemies/enemy.h"
#include "enemies/enemy_controller.h"
#include "level/interactible.h"
#include "support/hub_watcher.h"

#include <map>
#include <set>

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

struct LionLevel {
  const char* level;
  size_t lions;
};

// A player who steers clear of branches and hives, and knocks no bird: the cut fruit and hives
// blow some lions off, the finish line throws the rest.
TEST_F(LionsPlay, EveryLionLeapsOnAndHangsWithItsSignUntilALandingOrTheFinishLineThrowsItOff) {
  const LionLevel levels[] = {{"Level1", 9}, {"Level2", 9}};
  for (const LionLevel& level : levels) {
    SCOPED_TRACE(level.level);
    HubWatcher finish({"OnPassFinishLine"});
    HubWatcher lose({"OnLose"});
    startRun(level.level);
    const float started = engine().clock.time();
    std::map<const EnemyController*, LionLog> log;
    std::set<const EnemyController*> blownEarly;
    for (int i = 0; i < 60 * 45 && finish.count("OnPassFinishLine") == 0; ++i) {
      dodgeBranches();
      watch(log);
      for (EnemyController* c : lions()) {
        if (c->BIsExploded() && finish.count("OnPassFinishLine") == 0) blownEarly.insert(c);
      }
    }
    ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
    const float finishAt = engine().clock.time();

    ASSERT_EQ(log.size(), level.lions);
    for (const auto& [controller, l] : log) {
      const std::string& name = l.name;
      SCOPED_TRACE(name);
      EXPECT_TRUE(name.rfind("LionLeft_", 0) == 0 || name.rfind("LionMiddle_", 0) == 0 || name.rfind("LionRight_", 0) == 0);
      EXPECT_GT(l.attached, started) << "every lion reaches the giraffe before the finish line";
      EXPECT_GT(l.attached - l.spawned, 1.0f) << "and runs beside it a while first";
    }
    int blinked = 0;
    for (const auto& [controller, l] : log) blinked += l.sign > 0 ? 1 : 0;
    EXPECT_GE(blinked, 3) << "lions blink their warning before a landing or the finish line throws them";
    EXPECT_GE(blownEarly.size(), 4u) << "the cut fruit and hives blow lions off before the finish line";
    EXPECT_LT(blownEarly.size(), level.lions) << "and the finish line throws the others";

    // The finish line's throw: every lion is off the giraffe, dead and flying.
    for (EnemyController* c : lions()) {
      SCOPED_TRACE(nameOf(*c));
      EXPECT_TRUE(c->BIsExploded());
      EXPECT_FALSE(c->bIsAttacking);
      EXPECT_EQ(c->transform().parent()->parent(), nullptr) << "let go of the giraffe";
      if (blownEarly.count(c)) continue;
      Enemy* body = c->object().getComponent<Enemy>();
      ASSERT_TRUE(body && body->Head());
      EXPECT_GT(body->Head()->getComponent<Rigidbody>()->velocity().y, 3.0f) << "thrown upwards";
    }
    // Long enough for every attack to have run out: nobody kills from the air. (The walls past the
    // finish line may still end the run; that death has no attack's effect and is no loss.)
    seconds(12.0f, [&] { dodgeBranches(); });
    EXPECT_EQ(world().find("DeathPuff"), nullptr) << "no lion's attack ran its course";
    EXPECT_EQ(lose.count("OnLose"), 0);
    EXPECT_GT(finishAt - started, 30.0f);
  }
}

// The ropes that cutters drop beside the giraffe: each load's landing blows away a lion that hangs
// on the giraffe or runs beside it, in the frame it lands.
TEST_F(LionsPlay, ALoadCutDownBesideTheGiraffeBlowsTheLionsOnItAway) {
  struct Drop {
    const char* level;
    const char* load;
    int lions;  // blown away by its landing (no bird's load has blown any before)
  };
  const Drop drops[] = {
      {"Level1", "Interactibles/CutHive_lion0/Item", 1},
      {"Level1", "Interactibles/CutFruit_lions1_pear/Item", 5},
      {"Level2", "Interactibles/CutHive_lion0/Item", 1},
      {"Level2", "Interactibles/CutFruit_lions1_apple/Item", 5},
  };
  for (const Drop& drop : drops) {
    SCOPED_TRACE(std::string(drop.level) + " " + drop.load);
    HubWatcher finish({"OnPassFinishLine"});
    startRun(drop.level);
    Interactible& load = *object(drop.load).getComponent<Interactible>();
    std::set<const EnemyController*> exploded;
    int blown = 0;
    Vector3 landedAt{0.0f};
    for (int i = 0; i < 60 * 45 && !load.HasLanded() && finish.count("OnPassFinishLine") == 0; ++i) {
      for (EnemyController* c : lions()) {
        if (c->BIsExploded()) exploded.insert(c);
      }
      dodgeBranches();
      landedAt = load.transform().position();
    }
    ASSERT_TRUE(load.HasLanded()) << "the cutter drops it and it lands";
    EXPECT_EQ(finish.count("OnPassFinishLine"), 0);
    for (EnemyController* c : lions()) {
      if (!c->BIsExploded() || exploded.count(c)) continue;
      SCOPED_TRACE(nameOf(*c));
      ++blown;
      EXPECT_LT(glm::distance(c->transform().position(), landedAt), 4.5f + 1.0f) << "within the blast of the landing";
      EXPECT_FALSE(c->bIsAttacking) << "it let go";
    }
    EXPECT_EQ(blown, drop.lions);
    EXPECT_TRUE(player().BIsAlive());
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
