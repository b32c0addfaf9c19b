// A fast head drag must not pull the neck through a thin branch.
#include "rope_test_rig.h"

namespace tall {
namespace {

using namespace rope_test;

enum class Branch { kCapsule, kBox };

struct SweepCase {
  const char* name;
  Branch branch;
  bool upright;     // an upright pole met by a sideways drag, or a level branch met by an upward one
  float speed;      // units per second
  int particles;
  int substeps;
};

std::string sweepName(const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; }
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// The rope hangs from (0,0,0) to (3,0,0) and is 4 long. The branch stands in the way of the end
// pin's drag, between the rope and where the pin is going, and the rope is long enough to bend
// around it: held by the branch, it must cross the branch's plane x = 1.5 on the near side.
class RopeSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    const SweepCase& c = GetParam();
    RopeSettings s;
    s.particleCount = c.particles;
    s.restLength = 4.0f;
    s.particleRadius = 0.02f;
    s.substeps = c.substeps;
    rope_.emplace(makeRope(s, start_, end_));
    RopeColliderDef def;
    float radius = 0.02f;
    def.shape = c.branch == Branch::kCapsule ? ropeCapsule(radius, 2.0f) : ropeBox({radius, 2.0f, radius});
    if (c.upright) {
      branchAt_ = {1.5f, -1.0f, 0.3f};
      side_ = 2;
      target_ = {3.0f, 0.0f, 1.5f};
    } else {
      branchAt_ = {1.5f, 0.5f, 0.0f};
      def.pose.rotation = angleAxis(90.0f, axis::kRight);  // along z, across the rope
      side_ = 1;
      target_ = {3.0f, 2.3f, 0.0f};  // nearly taut over the branch
    }
    def.pose.position = branchAt_;
    def.userData = 42;
    branch_ = rope_->addCollider(def);
    ASSERT_NE(branch_, kNoRopeCollider);
    for (int frame = 0; frame < 120; ++frame) ASSERT_TRUE(rope_->step(kFrame, start_, end_));
  }

  // Where the rope crosses the plane x = branch x, along the axis that tells the sides apart;
  // the largest value when it crosses more than once.
  float crossing() const {
    auto p = rope_->positions();
    float worst = -1e9f;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      float da = p[i].x - branchAt_.x;
      float db = p[i + 1].x - branchAt_.x;
      if (da * db > 0.0f || da == db) continue;
      float t = da / (da - db);
      worst = std::max(worst, glm::mix(p[i][side_], p[i + 1][side_], t));
    }
    return worst;
  }

  std::optional<RopeSolver> rope_;
  Vector3 start_{0.0f};
  Vector3 end_{3.0f, 0.0f, 0.0f};
  Vector3 branchAt_{0.0f};
  Vector3 target_{0.0f};
  int side_ = 2;
  int branch_ = kNoRopeCollider;
};

TEST_P(RopeSweep, RopeStaysOnItsSideOfAThinBranchAndReportsTheTouch) {
  const SweepCase& c = GetParam();
  int touches = 0;
  for (int frame = 0; frame < 150; ++frame) {
    end_ = dragTowards(end_, target_, c.speed);
    ASSERT_TRUE(rope_->step(kFrame, start_, end_));
    ASSERT_LT(crossing(), branchAt_[side_]) << "frame " << frame << ": the rope is past the branch";
    for (const RopeContact& contact : rope_->lastContacts()) {
      if (contact.other != branch_) continue;
      ++touches;
      EXPECT_EQ(rope_->colliderUserData(contact.other), 42u);
    }
  }
  EXPECT_TRUE(approxEqual(end_, target_));
  EXPECT_GT(touches, 0);
  // Wrapped round the branch, not through it: the rope's axis stays a particle radius off it.
  Vector3 axisDir = c.upright ? axis::kUp : rotate(angleAxis(90.0f, axis::kRight), axis::kUp);
  float clearance = ropeDistanceToSegment(*rope_, branchAt_ - axisDir * 2.0f, branchAt_ + axisDir * 2.0f);
  EXPECT_GT(clearance, 0.02f + 0.5f * 0.02f);
  EXPECT_LT(clearance, 0.02f + 0.02f + 0.01f);  // and it is really resting on it
}

INSTANTIATE_TEST_SUITE_P(
    RopeSolver, RopeSweep,
    ::testing::Values(SweepCase{"Capsule30PerSecond", Branch::kCapsule, true, 30.0f, 30, 8},
                      SweepCase{"Box30PerSecond", Branch::kBox, true, 30.0f, 30, 8},
                      SweepCase{"Capsule30PerSecondFourSubsteps", Branch::kCapsule, true, 30.0f, 30, 4},
                      SweepCase{"Capsule10PerSecond", Branch::kCapsule, true, 10.0f, 30, 8},
                      SweepCase{"Box60PerSecondFourSubsteps", Branch::kBox, true, 60.0f, 30, 4},
                      SweepCase{"Capsule120PerSecond", Branch::kCapsule, true, 120.0f, 30, 8},
                      SweepCase{"LevelCapsuleDragUp", Branch::kCapsule, false, 30.0f, 30, 8},
                      SweepCase{"LevelBoxDragUpFourSubsteps", Branch::kBox, false, 30.0f, 30, 4},
                      // Particles 0.57 apart: the branch is far thinner than the gaps between them.
                      SweepCase{"SparseCapsule", Branch::kCapsule, true, 30.0f, 8, 8},
                      SweepCase{"SparseBoxFourSubsteps", Branch::kBox, true, 30.0f, 8, 4}),
    sweepName);

TEST(RopeSolver, BranchBetweenTwoParticlesIsCaughtByTheSegmentJoiningThem) {
  // A weightless rope of 6 particles, 0.66 apart, swept sideways at 30 u/s. The branch stands
  // midway between particles 1 and 2, so no particle ever comes near it: only the segment
  // between them can.
  RopeSettings s;
  s.particleCount = 6;
  s.restLength = 3.3f;
  s.particleRadius = 0.02f;
  s.gravity = Vector3(0.0f);
  Vector3 a(0.0f);
  Vector3 b(3.0f, 0.0f, 0.0f);
  RopeSolver rope = makeRope(s, a, b);
  RopeColliderDef def;
  def.shape = ropeCapsule(0.02f, 1.0f);
  def.pose.position = {0.9f, 0.0f, 0.5f};
  int branch = rope.addCollider(def);

  std::vector<int> touchedBy;
  for (int frame = 0; frame < 90; ++frame) {
    a = dragTowards(a, {0, 0, 1}, 30.0f);
    b = dragTowards(b, {3, 0, 1}, 30.0f);
    ASSERT_TRUE(rope.step(kFrame, a, b));
    for (const RopeContact& c : rope.lastContacts()) {
      if (c.other != branch) continue;
      if (touchedBy.empty()) {
        // The first touch: every particle is still well clear of the branch.
        for (Vector3 p : rope.positions())
          EXPECT_GT(glm::length(Vector2(p.x - 0.9f, p.z - 0.5f)), 0.2f) << "frame " << frame;
      }
      touchedBy.push_back(c.particle);
    }
    // Across x = 0.9 the rope must still be short of the branch.
    auto p = rope.positions();
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      if ((p[i].x - 0.9f) * (p[i + 1].x - 0.9f) > 0.0f) continue;
      float t = (0.9f - p[i].x) / (p[i + 1].x - p[i].x);
      ASSERT_LT(glm::mix(p[i].z, p[i + 1].z, t), 0.5f) << "frame " << frame;
    }
  }
  ASSERT_FALSE(touchedBy.empty());
  EXPECT_TRUE(touchedBy.front() == 1 || touchedBy.front() == 2) << touchedBy.front();
}

}  // namespace
}  // namespace tall
