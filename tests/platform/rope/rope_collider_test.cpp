// Rope colliders on level objects: what the ropes meet, the index-to-collider map, and colliders
// that come and go, also from inside a report.
#include "platform/log/log.h"
#include "rope_scene_fixture.h"

namespace tall {
namespace {

using namespace rope_test;

// The neck between a base at (0,0,0) and a head at (3,0,0), 4 long and thin; an upright branch
// stands between it and where the head is dragged at 30 u/s, so a rope held by the branch crosses
// the branch's plane x = 1.5 on the near side (z < 0.3), and one that is not crosses it far past.
class BranchSweep : public RopeScene, public ::testing::WithParamInterface<bool> {
 protected:
  // The capsule's centre. Its straight part runs 2 up and 2 down from here, from y = -3 to y = 1,
  // so the rope hanging below y = 0 meets its side and not an end cap.
  static constexpr Vector3 kBranchAt{1.5f, -1.0f, 0.3f};
  // Radius of both the rope and the branch, so their surfaces touch when the two axes are 2 *
  // kThin = 0.04 apart.
  static constexpr float kThin = 0.02f;

  // The two runs differ in one thing only: with the parameter false the branch has its physics
  // capsule but no RopeCollider. The log listens before the rope settles, so a test reads the
  // latest report and not the whole history.
  void SetUp() override {
    neck_ = &rope({0, 0, 0}, {3, 0, 0}, [](ParticleRope& r) {
      r.restLength = 4.0f;
      r.radius = kThin;
    });
    branch_ = &object("Branch", kBranchAt);
    capsule_ = &branch_->addComponent<CapsuleCollider>();
    capsule_->setRadius(kThin);
    // The capsule's height includes both round caps. Adding 2 * kThin leaves a straight part of
    // exactly 4, the segment the test later measures its clearance against.
    capsule_->setHeight(4.0f + 2.0f * kThin);
    if (GetParam()) ropeCollider_ = &branch_->addComponent<RopeCollider>();
    log_.listen(*neck_);
    frames(120);  // let it hang
  }

  // The rope's z where it crosses x = 1.5; the largest when it crosses more than once.
  float crossing() const {
    auto p = neck_->positions();
    // Returned unchanged when no segment crosses the plane, which reads as far on the near side.
    float worst = -1e9f;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      float da = p[i].x - kBranchAt.x;
      float db = p[i + 1].x - kBranchAt.x;
      // A positive product means both ends lie on one side of the plane. Equal offsets that get
      // past that test are both zero, a segment lying in the plane, and would make the division
      // below 0 / 0.
      if (da * db > 0.0f || da == db) continue;
      // da / (da - db) is the fraction of the segment before the plane: with da = -0.05 and db =
      // 0.15 it is 0.25, so z is taken a quarter of the way from p[i] to p[i + 1].
      worst = std::max(worst, glm::mix(p[i].z, p[i + 1].z, da / (da - db)));
    }
    return worst;
  }

  ParticleRope* neck_ = nullptr;
  SceneObject* branch_ = nullptr;
  CapsuleCollider* capsule_ = nullptr;
  // Stays null in the run without a RopeCollider.
  RopeCollider* ropeCollider_ = nullptr;
  ReportLog log_;
};

// The head moves 1.5 along z at 30 u/s, which takes 0.05 s of simulated time. The rest of the 150
// frames lets the rope come to rest against the branch or swing past it.
TEST_P(BranchSweep, AFastDragMeetsABranchWithARopeColliderAndPassesOneWithout) {
  const bool meets = GetParam();
  SceneObject& head = *neck_->endPin;
  const Vector3 target{3.0f, 0.0f, 1.5f};
  int touches = 0;
  float farthest = -1e9f;
  for (int frame = 0; frame < 150; ++frame) {
    head.transform().setPosition(dragTowards(head.transform().position(), target, 30.0f));
    // The loop variable hides the fixture's method of the same name, hence the explicit this.
    this->frame();
    farthest = std::max(farthest, crossing());
    if (meets) {
      // Checked on each frame and not just at the end, so a rope that jumps through the branch and
      // comes back still fails.
      ASSERT_LT(crossing(), kBranchAt.z) << "frame " << frame << ": the rope is past the branch";
    }
    for (const RopeContact& c : log_.last()) {
      ++touches;
      // Both lookups start from the same contact index: one leads to the rope component, the other
      // to the physics shape on the same object.
      EXPECT_EQ(neck_->colliderOf(c.other), ropeCollider_);
      EXPECT_EQ(neck_->physicsColliderOf(c.other), capsule_);
    }
  }
  // If the head stopped short of its target, neither outcome below would say anything about the
  // branch.
  ASSERT_TRUE(approxEqual(head.transform().position(), target));
  if (meets) {
    EXPECT_GT(touches, 0);
    // Resting on the branch, a particle radius off its axis, not through it.
    float clearance = ropeDistanceToSegment(*neck_->solver(), kBranchAt - Vector3(0, 2, 0), kBranchAt + Vector3(0, 2, 0));
    // With both radii 0.02 a resting rope has its axis 0.04 from the branch's axis. The bounds of
    // 0.03 and 0.05 allow a little sinking in and a little hovering.
    EXPECT_GT(clearance, kThin + 0.5f * kThin);
    EXPECT_LT(clearance, 2.0f * kThin + 0.01f);
  } else {
    EXPECT_EQ(touches, 0);
    // The counter-check for the other run: the same drag carries a free rope beyond z = 0.5, so it
    // is the RopeCollider that holds the rope at 0.3 there.
    EXPECT_GT(farthest, kBranchAt.z + 0.2f) << "nothing held the rope back";
  }
}

INSTANTIATE_TEST_SUITE_P(RopeCollider, BranchSweep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithRopeCollider" : "PhysicsColliderOnly"; });

// One way to take a ball out of the ropes' reach and bring it back: set is called with false, then
// with true on the same object.
struct SwitchCase {
  const char* name;
  std::function<void(SceneObject&, bool)> set;
  // True when the RopeCollider itself stays active and only its physics shape is off or elsewhere.
  // False when the component goes inactive and must be registered anew.
  bool keepsIndex;  // the same solver index once it is back
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class ColliderSwitch : public RopeScene, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ColliderSwitch, OffLeavesTheNextReportAndOnBringsItBack) {
  const SwitchCase& c = GetParam();
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0}, straightAndWeightless);
  SceneObject& ball = sphere("Ball", kOnTheRope, kOnTheRopeRadius);
  RopeCollider& rc = *ball.getComponent<RopeCollider>();
  ReportLog log;
  log.listen(r);
  frame();
  // Kept as a plain number so that it can still be looked up after the collider has left the map.
  int first = r.colliderIndex(rc);
  ASSERT_NE(first, kNoRopeCollider);
  ASSERT_GT(log.lastWith(first), 0);

  c.set(ball, false);
  // Checked before any step runs: the lookup must fail as soon as the component is off, not at the
  // next frame.
  if (!c.keepsIndex) {
    EXPECT_EQ(r.colliderOf(first), nullptr) << "the map forgets it at once";
    EXPECT_EQ(r.physicsColliderOf(first), nullptr);
  }
  // The first step must deliver an empty report, since the log would otherwise still hold the old
  // contacts. The second shows the collider does not slip back in.
  frame();
  EXPECT_TRUE(log.last().empty());
  frame();
  EXPECT_TRUE(log.last().empty());

  c.set(ball, true);
  frame();
  int again = r.colliderIndex(rc);
  ASSERT_NE(again, kNoRopeCollider);
  EXPECT_GT(log.lastWith(again), 0);
  // Every contact must carry the current index, so nothing is left over under the old one.
  EXPECT_EQ(log.lastWith(again), static_cast<int>(log.last().size()));
  EXPECT_EQ(r.colliderOf(again), &rc);
  EXPECT_EQ(r.physicsColliderOf(again), ball.getComponent<SphereCollider>());
  if (c.keepsIndex) {
    EXPECT_EQ(again, first);
  } else {
    // A report kept from before the switch holds the old index, which must find nothing instead of
    // the returned collider.
    EXPECT_GT(again, first) << "indices are never reused";
    EXPECT_EQ(r.colliderOf(first), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    RopeCollider, ColliderSwitch,
    ::testing::Values(
        SwitchCase{"RopeColliderEnabled", [](SceneObject& o, bool on) { o.getComponent<RopeCollider>()->setEnabled(on); },
                   false},
        SwitchCase{"ObjectActive", [](SceneObject& o, bool on) { o.setActive(on); }, false},
        SwitchCase{"PhysicsColliderEnabled",
                   [](SceneObject& o, bool on) { o.getComponent<SphereCollider>()->setEnabled(on); }, true},
        SwitchCase{"MovedAwayAndBack",
                   [](SceneObject& o, bool on) { o.transform().setPosition(on ? kOnTheRope : Vector3(0, 5, 0)); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReportActionCase {
  const char* name;
  std::function<void(World&, SceneObject&)> act;
  // Disabling or deactivating must empty the map before the callback goes on. For the destroying
  // cases the test accepts either outcome for the rest of that report.
  bool mapForgetsAtOnce;
};
void PrintTo(const ReportActionCase& c, std::ostream* os) { *os << c.name; }

class ActionDuringReport : public RopeScene, public ::testing::WithParamInterface<ReportActionCase> {};

TEST_P(ActionDuringReport, IsSafeAndTheColliderIsGoneFromTheNextReports) {
  const ReportActionCase& c = GetParam();
  // Two ropes through one ball: the second steps after the first's report within the same fixed step.
  ParticleRope& first = rope({0, 0, 0}, {2, 0, 0}, straightAndWeightless, "First");
  ParticleRope& second = rope({0, 0, 0.1f}, {2, 0, 0.1f}, straightAndWeightless, "Second");
  SceneObject& ball = sphere("Ball", kOnTheRope, kOnTheRopeRadius);
  // Some actions destroy the ball or its component, so everything after the action compares
  // through handles and not through references that may have gone stale.
  Handle<SceneObject> ballHandle(&ball);
  Handle<RopeCollider> rc(ball.getComponent<RopeCollider>());
  ReportLog secondLog;
  secondLog.listen(second);
  frame();
  // Shows that the second rope does meet the ball beforehand; without this its empty report later
  // would prove nothing.
  ASSERT_GT(secondLog.lastWith(second.colliderIndex(*rc)), 0);

  int acted = 0;
  int resolvedAfter = 0;
  // Subscribed only after the first frame, so the action falls in a step that both ropes enter
  // already touching the ball.
  first.subscribeCollision([&](const RopeCollisionReport& report) {
    for (const RopeContact& contact : report.contacts) {
      RopeCollider* hit = first.colliderOf(contact.other);
      Collider* physics = first.physicsColliderOf(contact.other);
      if (acted > 0) {
        // Later contacts of the same report: resolved or not, never a dangling pointer.
        if (hit) {
          ++resolvedAfter;
          EXPECT_EQ(&hit->object(), ballHandle.get());
          EXPECT_EQ(&physics->object(), ballHandle.get());
        }
        continue;
      }
      // A failed assertion here leaves only the lambda. acted then stays 0 and the check after the
      // frame ends the test.
      ASSERT_EQ(hit, rc.get());
      ++acted;
      c.act(world, hit->object());
    }
  });
  frame();
  ASSERT_EQ(acted, 1);
  if (c.mapForgetsAtOnce) {
    EXPECT_EQ(resolvedAfter, 0);
  }
  EXPECT_TRUE(secondLog.last().empty()) << "the second rope no longer meets it in that same step";
  frames(2);
  EXPECT_TRUE(secondLog.last().empty());
  EXPECT_EQ(acted, 1);
  // The shared list must drop the component in each case, also where it still exists and is merely
  // disabled or inactive.
  EXPECT_TRUE(ropes.colliders().empty());
}

INSTANTIATE_TEST_SUITE_P(
    RopeCollider, ActionDuringReport,
    ::testing::Values(
        ReportActionCase{"DestroyObject", [](World& w, SceneObject& o) { w.destroy(o); }, false},
        ReportActionCase{"DestroyRopeCollider", [](World& w, SceneObject& o) { w.destroy(*o.getComponent<RopeCollider>()); },
                         false},
        ReportActionCase{"DestroyRopeColliderThenCollider",
                         [](World& w, SceneObject& o) {
                           w.destroy(*o.getComponent<RopeCollider>());
                           w.destroy(*o.getComponent<Collider>());
                         },
                         false},
        ReportActionCase{"DeactivateObject", [](World&, SceneObject& o) { o.setActive(false); }, true},
        ReportActionCase{"DisableRopeCollider",
                         [](World&, SceneObject& o) { o.getComponent<RopeCollider>()->setEnabled(false); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A contact's index has meaning only for the rope that reported it, so each log is resolved
// through its own rope.
TEST_F(RopeScene, TwoRopesMeetTheSameColliderEachThroughItsOwnMap) {
  ParticleRope& a = rope({0, 0, 0}, {2, 0, 0}, straightAndWeightless, "A");
  ParticleRope& b = rope({0, 0, 0.1f}, {2, 0, 0.1f}, straightAndWeightless, "B");
  SceneObject& ball = sphere("Ball", kOnTheRope, kOnTheRopeRadius);
  RopeCollider& rc = *ball.getComponent<RopeCollider>();
  ReportLog logA, logB;
  logA.listen(a);
  logB.listen(b);
  frames(3);
  for (auto [r, log] : {std::pair{&a, &logA}, std::pair{&b, &logB}}) {
    // One report per frame for each rope; a shared or doubled subscription would change the count.
    ASSERT_EQ(log->reports.size(), 3u);
    ASSERT_FALSE(log->last().empty());
    for (const RopeContact& c : log->last()) {
      EXPECT_EQ(r->colliderOf(c.other), &rc);
      EXPECT_EQ(r->physicsColliderOf(c.other), ball.getComponent<SphereCollider>());
      EXPECT_LT(c.distance, 0.02f);
    }
  }
  EXPECT_EQ(ropes.ropes(), (std::vector<ParticleRope*>{&a, &b}));
}

TEST_F(RopeScene, IndicesFollowTheOrderCollidersBecameActive) {
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0}, straightAndWeightless);
  // Three balls along the rope, made in the order C, A, B.
  SceneObject& c = sphere("C", {1.6f, 0.32f, 0}, 0.3f);
  SceneObject& a = sphere("A", {0.4f, 0.32f, 0}, 0.3f);
  SceneObject& b = sphere("B", {1.0f, 0.32f, 0}, 0.3f);
  // Looked up afresh on each call, because C's index changes when it is enabled again.
  auto index = [&](SceneObject& o) { return r.colliderIndex(*o.getComponent<RopeCollider>()); };
  frame();
  EXPECT_LT(index(c), index(a));
  EXPECT_LT(index(a), index(b));
  // No step runs between off and on, yet it must count as leaving and coming back, so C takes a
  // new index behind B.
  c.getComponent<RopeCollider>()->setEnabled(false);
  c.getComponent<RopeCollider>()->setEnabled(true);
  frame();
  EXPECT_GT(index(c), index(b)) << "back again, it is the newest";
  std::vector<RopeCollider*> order;
  for (SceneObject* o : {&a, &b, &c}) order.push_back(o->getComponent<RopeCollider>());
  // The list follows the order of activation too: C was made first but now stands last.
  EXPECT_EQ(ropes.colliders(), order);
}

struct UnusableCase {
  const char* name;
  std::function<void(SceneObject&)> build;
  // Text to find in the log. The negative radius case ends at the minus sign, so it does not
  // depend on how the number is printed.
  const char* message;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class UnusableCollider : public RopeScene, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableCollider, IsReportedOnceAndPassedThroughUntilItIsFixed) {
  const UnusableCase& c = GetParam();
  // Starts capturing before the rope and the ball exist, so a message from any later point is
  // counted.
  LogCapture captured(true);
  ParticleRope& r = rope({0, 0, 0}, {2, 0, 0}, straightAndWeightless);
  SceneObject& ball = object("Ball", kOnTheRope);
  c.build(ball);
  RopeCollider& rc = ball.addComponent<RopeCollider>();
  ReportLog log;
  log.listen(r);
  frames(5);
  // Exactly one message over five frames: the fault must be logged, but not again on each step.
  EXPECT_EQ(captured.count(c.message), 1) << ::testing::PrintToString(captured.lines());
  for (const auto& report : log.reports) EXPECT_TRUE(report.contacts.empty());

  // The fix: a usable sphere in place of whatever was there.
  if (Collider* bad = ball.getComponent<Collider>()) world.destroy(*bad);
  // This step runs with no physics collider on the object, so the recovery below starts from that
  // state in all three cases.
  frame();
  ball.addComponent<SphereCollider>().setRadius(kOnTheRopeRadius);
  frame();
  EXPECT_FALSE(log.last().empty());
  // The same RopeCollider must pick up the new sphere by itself, without being disabled or added
  // again.
  EXPECT_EQ(r.colliderOf(log.last().front().other), &rc);
}

INSTANTIATE_TEST_SUITE_P(
    RopeCollider, UnusableCollider,
    ::testing::Values(UnusableCase{"NoCollider", [](SceneObject&) {},
                                   "Ball RopeCollider: no SphereCollider, BoxCollider or CapsuleCollider on the object"},
                      UnusableCase{"CapsuleDirectionIsNoAxis",
                                   [](SceneObject& o) { o.addComponent<CapsuleCollider>().setDirection(3); },
                                   "Ball RopeCollider: the capsule's direction must be 0, 1 or 2, got 3"},
                      UnusableCase{"NegativeRadius",
                                   [](SceneObject& o) { o.addComponent<SphereCollider>().setRadius(-1.0f); },
                                   "Ball RopeCollider: RopeShape.radius: expected a finite value >= 0, got -"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
