// Two identical runs give identical ropes and reports, bit for bit.
#include "rope_test_rig.h"

namespace tall {
namespace {

using namespace rope_test;

struct Recording {
  std::vector<std::vector<Vector3>> frames;
  std::vector<RopeContact> contacts;
};

// A neck swinging its head through a thicket of spheres, boxes and capsules; colliders are
// moved, switched off and removed on the way, and a handler records every report.
Recording runThicket(int substeps) {
  RopeSolver rope = makeRope(neckSettings(30, substeps), {0, 0, 0}, {0.5f, 2.8f, 0});
  std::vector<int> ids;
  for (int i = 0; i < 20; ++i) {
    float f = static_cast<float>(i);
    RopeColliderDef def;
    def.pose.position = {0.1f * f - 0.6f, 0.3f + 0.12f * f, (i % 2 == 0 ? 0.35f : -0.35f) + 0.01f * f};
    def.pose.rotation = eulerToRotation({17.0f * f, 31.0f * f, 5.0f * f});
    def.userData = static_cast<std::uint64_t>(1000 + i);
    switch (i % 3) {
      case 0: def.shape = ropeSphere(0.12f + 0.01f * f); break;
      case 1: def.shape = ropeBox({0.3f, 0.03f, 0.04f}); break;
      default: def.shape = ropeCapsule(0.025f, 0.4f); break;
    }
    ids.push_back(rope.addCollider(def));
  }
  Recording run;
  rope.subscribeCollision([&](const RopeCollisionReport& r) {
    run.contacts.insert(run.contacts.end(), r.contacts.begin(), r.contacts.end());
  });
  for (int frame = 0; frame < 240; ++frame) {
    float t = static_cast<float>(frame) * kFrame;
    // Sideways sweeps peaking near 30 u/s.
    Vector3 head(0.5f + 0.6f * std::sin(t * 8.0f), 2.8f, 0.9f * std::sin(t * 5.0f));
    if (frame == 60) rope.setColliderEnabled(ids[4], false);
    if (frame == 90) rope.removeCollider(ids[7]);
    if (frame == 120) rope.setColliderPose(ids[10], {{0.2f, 1.4f, 0.0f}, identityRotation()});
    EXPECT_TRUE(rope.step(kFrame, {0, 0, 0}, head));
    run.frames.push_back(snapshot(rope));
  }
  return run;
}

bool sameContact(const RopeContact& a, const RopeContact& b) {
  return a.particle == b.particle && a.other == b.other && std::memcmp(&a.distance, &b.distance, sizeof(float)) == 0 &&
         std::memcmp(&a.point, &b.point, sizeof(Vector3)) == 0 && std::memcmp(&a.normal, &b.normal, sizeof(Vector3)) == 0;
}

TEST(RopeSolver, IdenticalRunsAreBitIdentical) {
  for (int substeps : {4, 8}) {
    Recording first = runThicket(substeps);
    Recording second = runThicket(substeps);
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t f = 0; f < first.frames.size(); ++f)
      ASSERT_TRUE(sameBits(first.frames[f], second.frames[f])) << substeps << " substeps, frame " << f;
    ASSERT_EQ(first.contacts.size(), second.contacts.size());
    EXPECT_GT(first.contacts.size(), 100u);  // the thicket is really touched
    for (size_t i = 0; i < first.contacts.size(); ++i)
      ASSERT_TRUE(sameContact(first.contacts[i], second.contacts[i])) << substeps << " substeps, contact " << i;
  }
}

}  // namespace
}  // namespace tall
