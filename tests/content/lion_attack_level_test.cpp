// A small level of the real content (tests/content/lion_attack_level.json: the giraffe, one spawner
// sending the real lion template at the start with a ten-second attack, a finish line far ahead, no
// branches), played through the real frame loop and game flow by a player who never touches the
// screen: the lion leaps on, hangs with its blinking sign and kills the giraffe when its attack runs
// out, and the level is lost.
#include "content_fixture.h"

#include "enemies/enemy_controller.h"
#include "giraffe/player.h"
#include "platform/camera/camera.h"
#include "platform/log/log.h"
#include "support/hub_watcher.h"

namespace tall {
namespace {

using testing::HubWatcher;

constexpr const char* kLevel = "../tests/content/lion_attack_level.json";
constexpr float kAttack = 10.0f;            // the spawner's attack for its lion
constexpr float kSignFraction = 0.75f;      // the lion template's warning threshold
constexpr float kFrame = testing::kFrame;

class LionAttackLevel : public testing::ContentTest {
 protected:
  Player& player() { return *world().findFirstActive<Player>(); }
};

TEST_F(LionAttackLevel, AnIdlePlayerIsKilledByTheLionsAttackAndLosesTheLevel) {
  LogCapture log(true);
  engine().scenes.setBuildList({kLevel});
  ASSERT_TRUE(engine().scenes.loadNow(0)) << kLevel;
  frames(1);
  seconds(0.5f);
  HubWatcher hub({"StartGame", "OnLose", "OnWin", "OnPassFinishLine"});
  press("GameCanvas/StartCanvas/PlayButton");
  ASSERT_EQ(hub.count("StartGame"), 1);

  // No finger on the screen from here on.
  Handle<EnemyController> lion;
  float leapt = -1, attached = -1, signLit = -1, died = -1;
  for (int i = 0; i < 60 * 30 && died < 0; ++i) {
    frames(1);
    const float now = engine().clock.time();
    if (!lion) {
      const std::vector<EnemyController*> lions = world().findAllActive<EnemyController>();
      ASSERT_LE(lions.size(), 1u);
      if (!lions.empty()) lion = Handle<EnemyController>(lions.front());
      continue;
    }
    if (leapt < 0 && !lion->bCanMove) leapt = now;
    if (attached < 0 && lion->bIsAttacking) attached = now;
    if (signLit < 0 && lion->transform().child(2)->object().activeSelf()) signLit = now;
    if (!player().BIsAlive()) died = now;
  }
  ASSERT_TRUE(lion) << "the spawner sends its lion at the start";
  EXPECT_EQ(lion->transform().parent()->object().name(), "LionLeft_0");
  ASSERT_GT(leapt, 0.0f) << "the lion caught up with the giraffe and leapt";
  ASSERT_GT(attached, 0.0f);
  EXPECT_NEAR(attached - leapt, 0.25f, kFrame + 1e-3f) << "a quarter-second leap";
  EXPECT_GT(signLit - leapt, kSignFraction * kAttack) << "the sign lights late in the attack";
  EXPECT_LE(signLit - leapt, kSignFraction * kAttack + 2 * kFrame);
  ASSERT_GT(died, 0.0f) << "the attack ran its course";
  EXPECT_NEAR(died - attached, kAttack, 2 * kFrame) << "a whole attack after the lion took hold";

  // The death of an attack: its effect, no heart lost, the death view, the lose event once.
  EXPECT_NE(world().find("DeathPuff"), nullptr) << "the death effect";
  EXPECT_EQ(player().Health(), 3) << "no branch touched: the lion killed it";
  EXPECT_EQ(hub.count("OnLose"), 1);
  EXPECT_EQ(hub.count("OnWin"), 0);
  EXPECT_EQ(hub.count("OnPassFinishLine"), 0) << "the finish line is far beyond where it died";
  frames(2);
  ASSERT_TRUE(lion);
  EXPECT_FALSE(lion->bIsAttacking) << "the lost game made it let go";
  EXPECT_TRUE(lion->bIsAlive);
  EXPECT_EQ(lion->transform().parent()->parent(), nullptr);
  seconds(1.0f);
  EXPECT_EQ(object("CameraRig").getComponent<CameraRig>()->activeState(), "Death");

  // The lose screen two seconds after the death; Try Again reports the failure and replays.
  const float lostAt = hub.first("OnLose")->time;
  while (engine().clock.time() < lostAt + 1.9f) frames(1);
  EXPECT_FALSE(object("GameCanvas/LoseCanvas").activeSelf());
  while (engine().clock.time() < lostAt + 2.1f) frames(1);
  ASSERT_TRUE(object("GameCanvas/LoseCanvas").activeSelf());
  EXPECT_FALSE(log.contains("Event Debug Level Fail"));
  press("GameCanvas/LoseCanvas/Panel/TryAgainButton");
  frames(1);
  EXPECT_EQ(log.count("Event Debug Level Fail Level_001"), 1) << "the failure reported once";
  EXPECT_EQ(engine().scenes.activeSceneName(), "LionAttack");
  EXPECT_TRUE(object("GameCanvas/StartCanvas").activeSelf()) << "the level starts again";
  EXPECT_TRUE(world().findAllActive<EnemyController>().empty()) << "its lion waits for the next start";
  for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("error:", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace tall
