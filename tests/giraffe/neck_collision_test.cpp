#include "giraffe/neck_collision_handler.h"
#include "flow/level_fault.h"
#include "giraffe_fixture.h"
#include "support/hub_watcher.h"
#include "flow/obstacle.h"

#include <cmath>
#include <string>
#include <vector>

namespace tall {
namespace {

using testing::GiraffeTest;
using testing::HubWatcher;
using testing::vec;

// An obstacle that only remembers how it was hit: whether a collider came with each hit.
class StickObstacle : public Obstacle {
 public:
  TALL_COMPONENT(StickObstacle)
  std::vector<bool> hitsWithCollider;
  void ObstacleHit(Collider* other) override { hitsWithCollider.push_back(other != nullptr); }
  static void declareFields(FieldList<StickObstacle>& f) { declareObstacleFields(f); }
};

// The neck runs straight from the body (world y 1) to the head (y 3) at x 5, z -3, with no gravity,
// so a collider beside it keeps the same gap step after step. One rope report per frame: the fixed
// step is the frame's.
class NeckCollision : public GiraffeTest {
 protected:
  static constexpr float kNeckRadius = 0.05f;
  static constexpr float kStickRadius = 0.2f;

  nlohmann::json handlerFields = {{"type", "NeckCollisionHandler"}};

  void SetUp() override {
    GiraffeTest::SetUp();
    pivotLocal = headLocal;  // the swing turns the head in place, so the neck's end stays put
    beforeLoad = [](Engine& e) {
      e.registry.add<StickObstacle>();
      e.clock.setFixedDeltaTime(kDt);
    };
  }

  // A sphere beside the neck at height y, its surface `gap` from the neck's (negative: overlapping).
  void addStick(const std::string& name, float y, float gap, const char* layer = "Obstacle") {
    const Vector3 at = giraffeStart + Vector3(kNeckRadius + kStickRadius + gap, y, 0.0f);
    extraObjects.push_back({{"name", name},
                            {"layer", layer},
                            {"transform", {{"position", vec(at)}}},
                            {"components",
                             {{{"type", "SphereCollider"}, {"radius", kStickRadius}},
                              {{"type", "RopeCollider"}},
                              {{"type", "StickObstacle"}}}}});
  }
  void loadNeckLevel() {
    giraffeChildren.push_back({{"name", "Neck"},
                               {"components",
                                {{{"type", "ParticleRope"},
                                  {"startPin", "Giraffe/Body"},
                                  {"endPin", "Giraffe/Head"},
                                  {"particleCount", 11},
                                  {"radius", kNeckRadius},
                                  {"contactOffset", 0.05},
                                  {"gravity", {0, 0, 0}}},
                                 handlerFields}}});
    loadLevel();
  }
  StickObstacle& stick(const char* name) { return *engine().world.find(name)->getComponent<StickObstacle>(); }
  ParticleRope& neck() { return *engine().world.find("Giraffe/Neck")->getComponent<ParticleRope>(); }
  NeckCollisionHandler& handler() { return *engine().world.find("Giraffe/Neck")->getComponent<NeckCollisionHandler>(); }
  // The gap of the last report's first contact with this object.
  float lastGapTo(const char* name) {
    for (const RopeContact& c : neck().solver()->lastContacts()) {
      Collider* collider = neck().physicsColliderOf(c.other);
      if (collider && collider->object().name() == name) return c.distance;
    }
    ADD_FAILURE() << "no contact with " << name << " in the last report";
    return 0.0f;
  }
};

TEST_F(NeckCollision, ANeckTouchOnABranchCostsOneHeartThroughTheHandlerAlone) {
  const Vector3 at = giraffeStart + Vector3(kNeckRadius + 0.1f + 0.005f, 2.0f, 0.0f);
  extraObjects.push_back(
      {{"name", "Branch"},
       {"transform", {{"position", vec(at)}}},
       {"children",
        {{{"name", "Wood"},
          {"layer", "Obstacle"},
          {"components",
           {{{"type", "BoxCollider"}, {"size", {0.2, 0.2, 2.0}}}, {{"type", "RopeCollider"}}, {{"type", "TreeBranch"}}}}}}}});
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  loadNeckLevel();
  EXPECT_EQ(player().Health(), 2);
  frames(24);  // the shake (1 s) and the shrink (0.5 s) are over
  EXPECT_EQ(player().Health(), 2) << "the branch takes no heart of its own for a neck touch";
  ASSERT_EQ(watch.order(), (std::vector<std::string>{"OnHeadHit"}));
  EXPECT_EQ(watch.fires()[0].args[0], 1);
  testing::expectNear(engine().world.find("Branch")->transform().localScale(), Vector3(0.0f), "the branch shrank away");
}

TEST_F(NeckCollision, TwoObstaclesInOneReportCostOneHeartAndOnlyTheFirstInTheSolversOrderIsHit) {
  // High joins the rope first (lower collider index) but touches particles further up the neck;
  // the report lists contacts by particle first, so Low comes first.
  addStick("High", 2.5f, 0.002f);
  addStick("Low", 1.4f, 0.002f);
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  loadNeckLevel();
  ASSERT_GE(neck().solver()->lastContacts().size(), 2u);
  EXPECT_EQ(player().Health(), 2);
  EXPECT_EQ(stick("Low").hitsWithCollider, (std::vector<bool>{false})) << "hit once, by the neck (no collider)";
  EXPECT_TRUE(stick("High").hitsWithCollider.empty());
  EXPECT_EQ(watch.count("OnHeadHit"), 1);
}

TEST_F(NeckCollision, AContactCountsOnlyBelowTheCollisionDistanceAndOnlyOnTheObstacleLayer) {
  // The gap the solver reports for a near miss, to set the threshold exactly on it.
  addStick("Stick", 2.0f, 0.005f);
  handlerFields["collisionDistance"] = -1.0;
  loadNeckLevel();
  const float gap = lastGapTo("Stick");
  ASSERT_GT(gap, 0.0f);
  ASSERT_EQ(player().Health(), 3);

  struct Case {
    const char* name;
    float stickGap;
    const char* layer;
    double collisionDistance;
    bool useMeasured;  // instead, the measured gap, nudged up by `nudgeUp` steps of a float
    int nudgeUp;
    int healthAfter;
  };
  const Case cases[] = {
      {"exactly at the distance", 0.005f, "Obstacle", 0.0, true, 0, 3},
      {"just below it", 0.005f, "Obstacle", 0.0, true, 1, 2},
      {"an overlap, default distance", -0.03f, "Obstacle", 0.01, false, 0, 2},
      {"a gap beyond the default distance", 0.03f, "Obstacle", 0.01, false, 0, 3},
      {"an overlap on another layer", -0.03f, "Default", 0.01, false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraObjects.clear();
    giraffeChildren.clear();
    addStick("Stick", 2.0f, c.stickGap, c.layer);
    float distance = static_cast<float>(c.collisionDistance);
    if (c.useMeasured) {
      distance = gap;
      for (int i = 0; i < c.nudgeUp; ++i) distance = std::nextafter(distance, 1.0f);
    }
    handlerFields["collisionDistance"] = distance;
    loadNeckLevel();
    if (c.useMeasured) {
      ASSERT_EQ(lastGapTo("Stick"), gap) << "the same level reports the same gap";
    }
    EXPECT_EQ(player().Health(), c.healthAfter);
  }
}

TEST_F(NeckCollision, TheNeckIsDeafWhileTheHeadSwings) {
  addStick("Stick", 2.0f, 0.002f);
  HubWatcher watch({"OnHeadHit", "OnLose", "OnWin", "OnDance"});
  loadNeckLevel();
  const int64_t first = engine().clock.frameCount();
  // A hit's swing takes this frame's end and two more at 0.125 s frames; the frame after, the
  // neck hears the stick again. The third hit kills.
  EXPECT_FALSE(handler().enabled());
  frames(6);
  const std::vector<HubWatcher::Seen> expected = {{"OnHeadHit", 1, first},
                                                 {"OnHeadHit", 1, first + 3},
                                                 {"OnHeadHit", 1, first + 6},
                                                 {"OnLose", 0, first + 6}};
  EXPECT_EQ(watch.seen(), expected);
  EXPECT_EQ(stick("Stick").hitsWithCollider, (std::vector<bool>{false, false, false}));
}

TEST_F(NeckCollision, AFatalNeckHitInTheRunHandsTheNeckBackAfterTheFirstSwing) {
  playerFields["maximumHealth"] = 1;
  addStick("Stick", 2.0f, 0.002f);
  loadNeckLevel();
  ASSERT_FALSE(player().BIsAlive());
  EXPECT_TRUE(handler().enabled()) << "the first swing ended within the frame of the hit";
}

TEST_F(NeckCollision, AFalseStartValueSilencesTheFirstReportOnly) {
  handlerFields["bShouldReceiveCollision"] = false;
  addStick("Stick", 2.0f, 0.002f);
  loadNeckLevel();
  EXPECT_EQ(player().Health(), 3) << "the first report had the contact and did not count it";
  EXPECT_TRUE(handler().bShouldReceiveCollision) << "set again at the report's end";
  frame();
  EXPECT_EQ(player().Health(), 2);
}

TEST_F(NeckCollision, AnObstacleLayerColliderWithoutAnObstacleIsLoggedAndStillCosts) {
  const Vector3 at = giraffeStart + Vector3(kNeckRadius + kStickRadius + 0.002f, 2.0f, 0.0f);
  extraObjects.push_back({{"name", "Bare"},
                          {"layer", "Obstacle"},
                          {"transform", {{"position", vec(at)}}},
                          {"components", {{{"type", "SphereCollider"}, {"radius", kStickRadius}}, {{"type", "RopeCollider"}}}}});
  LogCapture log(true);
  FaultCapture faults;
  loadNeckLevel();
  ASSERT_EQ(faults.count("NeckCollisionHandler", ""), 1);
  EXPECT_EQ(faults.find("NeckCollisionHandler", "")->message.rfind("Bare is on layer Obstacle", 0), 0u)
      << "the message names the object";
  EXPECT_EQ(player().Health(), 2);
}

}  // namespace
}  // namespace tall
