// The end of Level1 played through the real frame loop: the row of walls past the finish line, the
// dummy giraffe, a wall hit by an idle head, and a wall passed in one long frame.
#include "content/run_fixture.h"
#include "endlevel/end_level_controller.h"
#include "endlevel/end_level_point.h"
#include "platform/canvas/text.h"
#include "platform/mesh/mesh_renderer.h"
#include "support/hub_watcher.h"

namespace tall {
namespace {

using testing::HubWatcher;
using testing::RunTest;

constexpr float kEndLevelX = -228.0f;  // Level1's end-level area
constexpr float kFinishX = -222.0f;

class EndLevelTest : public RunTest {
 protected:
  // Play, then the giraffe put just before the finish line, past every branch.
  void startNearTheFinish() {
    startRun("Level1");
    object("Branches").setActive(false);
    Transform& g = giraffe();
    g.setPosition(Vector3(kFinishX + 1.0f, g.position().y, g.position().z));
  }
  EndLevelController* controller() { return EndLevelController::instance(); }
  // Keeps the head `distance` short of a wall at `wallX` (the run goes along -x) while it lines up.
  void holdBefore(float wallX, float distance) {
    const float shortBy = wallX + distance - head().position().x;
    if (shortBy > 0.0f) giraffe().setPosition(giraffe().position() + Vector3(shortBy, 0.0f, 0.0f));
  }
  SceneObject& gapPointOf(SceneObject& wall) {
    EndLevelPoint* gap = wall.getComponentInChildren<EndLevelPoint>(true);
    if (!gap) throw std::runtime_error(wall.name() + " has no gap point");
    return gap->object();
  }
};

TEST_F(EndLevelTest, TheWallsStandThirtyApartFromDistinctTemplatesOnlyTheFirstShownAndTheDummyWaitsAtIt) {
  HubWatcher finish({"OnPassFinishLine"});
  startNearTheFinish();
  seconds(0.5f);
  ASSERT_EQ(finish.count("OnPassFinishLine"), 1);
  ASSERT_NE(controller(), nullptr) << "the finish line activates the end-level area";
  const std::vector<ObjectRef>& walls = controller()->SpawnedWalls();
  ASSERT_EQ(walls.size(), 5u);
  std::set<std::string> templates;
  for (size_t k = 0; k < walls.size(); ++k) {
    SceneObject* wall = walls[k].get();
    ASSERT_NE(wall, nullptr);
    SCOPED_TRACE(wall->name());
    EXPECT_NEAR(wall->transform().position().x, kEndLevelX - 30.0f * static_cast<float>(k), 1e-3f);
    EXPECT_NEAR(wall->transform().position().z, 0.0f, 1e-5f);
    const std::string suffix = "__" + std::to_string(k + 1);
    ASSERT_GT(wall->name().size(), suffix.size());
    EXPECT_EQ(wall->name().substr(wall->name().size() - suffix.size()), suffix);
    templates.insert(wall->name().substr(0, wall->name().size() - suffix.size()));
    EXPECT_EQ(wall->activeSelf(), k == 0) << "only the first wall shows";
    EXPECT_EQ(&wall->transform().parent()->object(), &object("EndLevel/Walls"));
  }
  EXPECT_EQ(templates.size(), 5u) << "five different templates";

  // The dummy head is the giraffe's to move; the dummy stands at the first wall's gap.
  EXPECT_EQ(player().DummyGiraffeHead().get(), &object("EndLevel/DummyGiraffe/Head"));
  const SceneObject& gap = gapPointOf(*walls[0].get());
  EXPECT_NEAR(object("EndLevel/DummyGiraffe").transform().position().x, gap.transform().position().x + 0.15f, 1e-4f);
  for (int i = 0; i < 60; ++i) {
    holdBefore(gap.transform().position().x, 3.0f);
    steerTowards({1.0f, 4.2f});
  }
  const Vector3 dummyHead = object("EndLevel/DummyGiraffe/Head").transform().position();
  EXPECT_NEAR(dummyHead.y, head().position().y, 1e-4f) << "the dummy head follows the head's height";
  EXPECT_NEAR(dummyHead.z, head().position().z, 1e-4f) << "and its side";
  EXPECT_NEAR(head().position().z - giraffe().position().z, 1.0f, 0.05f) << "the head was steered";
}

// A head that never lines up meets the first wall: three hearts at once, the dance, and still the
// win, with no wall passed on the win screen.
TEST_F(EndLevelTest, AnIdleHeadHitsTheFirstWallLosesThreeHeartsAtOnceAndStillWinsWithNoWallPassed) {
  HubWatcher hub({"OnDance", "OnWin", "OnLose", "OnHeadHit"});
  startNearTheFinish();
  // The lowest corner of the head's window on the left: no wall's gap lines up with it.
  for (int i = 0; i < 90; ++i) steerTowards({kAcrossMin, kHeightMin});
  pointer(InputEventKind::PointerUp, {270, 480});
  seconds(30.0f);
  // Every touch of a piece costs three hearts; a head touching two pieces in one step pays twice.
  const std::vector<int> hits = hub.args<int>("OnHeadHit");
  ASSERT_FALSE(hits.empty());
  for (int damage : hits) EXPECT_EQ(damage, 3);
  EXPECT_EQ(player().Health(), 0);
  EXPECT_EQ(hub.count("OnDance"), 1);
  EXPECT_EQ(hub.count("OnWin"), 1) << "one win, even after the dance's own delay has run out";
  EXPECT_EQ(hub.count("OnLose"), 0);
  ASSERT_NE(controller(), nullptr);
  EXPECT_EQ(controller()->SuccessCount(), 0);
  EXPECT_TRUE(object("GameCanvas/WinCanvas").activeSelf());
  EXPECT_EQ(object("GameCanvas/WinCanvas/Panel/WallRow/MultiCountText").getComponent<Text>()->text(), "0");
  EXPECT_EQ(object("GameCanvas/WinCanvas/Panel/HeartRow/HeartCountText").getComponent<Text>()->text(), "0");
  EXPECT_FALSE(object("EndLevel/Walls").activeSelf()) << "the dance hides the walls";
}

// A frame long enough to carry the head over the whole window around the wall's plane still
// passes a head lined up with the gap; the outline is green by then, and only this wall's.
TEST_F(EndLevelTest, ALineUpHeadPassesTheWallEvenWhenOneFrameCarriesItOverThePlane) {
  startNearTheFinish();
  seconds(0.5f);
  ASSERT_NE(controller(), nullptr);
  SceneObject& wall = *controller()->SpawnedWalls()[0].get();
  const SceneObject& gap = gapPointOf(wall);
  const Vector3 centre = gap.transform().position();
  const Vector2 offset(centre.z - giraffe().position().z, centre.y - giraffe().position().y);
  for (int i = 0; i < 120; ++i) {
    holdBefore(centre.x, 1.0f);
    steerTowards(offset);
  }
  pointer(InputEventKind::PointerUp, {270, 480});
  frames(1);
  const MeshRenderer* outline = gap.transform().parent()->child(0)->child(0)->child(0)->object().getComponent<MeshRenderer>();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->mainColor(), EndLevelPoint::kAligned);
  const MeshRenderer* nextOutline =
      gapPointOf(*controller()->SpawnedWalls()[1].get()).transform().parent()->child(0)->child(0)->child(0)->object().getComponent<MeshRenderer>();
  EXPECT_EQ(nextOutline->mainColor(), Color(1.0f, 1.0f, 1.0f, 1.0f)) << "each wall's outline is its own";

  // 6 units a second: 0.35 s carries the head from 1 before the plane to 1.1 past it, over the
  // whole window of 0.75 on each side.
  engine().runFrame(0.35f);
  EXPECT_LT(head().position().x, centre.x - 0.75f) << "the frame jumped the window";
  EXPECT_EQ(controller()->SuccessCount(), 1);
  EXPECT_EQ(player().Health(), 3);
  EXPECT_TRUE(controller()->SpawnedWalls()[1].get()->activeSelf()) << "the next wall shows";
}

}  // namespace
}  // namespace tall
