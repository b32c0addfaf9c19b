// What a step's contact report says about each collider, and how colliders are managed.
#include "rope_test_rig.h"

#include <sstream>

namespace tall {
namespace {

using namespace rope_test;

// A weightless, straight rope from (0,0,0) to (2,0,0), pinned at its own length, particles
// 0.2 apart, radius 0.05, contact offset 0.02: nothing moves unless a collider pushes it.
RopeSolver straightRope() {
  // Eleven particles make ten segments, and 2.0 / 10 gives the spacing of 0.2, so particle i
  // starts at x = 0.2 * i.
  RopeSettings s;
  s.particleCount = 11;
  // Equal to the distance between the pins. There is no slack, so a sideways push can only stretch
  // the rope.
  s.restLength = 2.0f;
  s.particleRadius = 0.05f;
  s.gravity = Vector3(0.0f);
  // Limits which near misses are reported: a surface gap of 0.01 is listed, one of 0.025 is not.
  s.contactOffset = 0.02f;
  return makeRope(s, {0, 0, 0}, {2, 0, 0});
}

// Passes the same pin positions the rope was built with, so stepping adds no motion of its own.
bool stepStraight(RopeSolver& rope) { return rope.step(kFrame, {0, 0, 0}, {2, 0, 0}); }

// The closest of the last report's contacts with `collider`.
const RopeContact* contactWith(const RopeSolver& rope, int collider) {
  // Null when the collider is not in the report. The result points into the solver's own contacts,
  // so read it before the next step and fetch it again afterwards.
  const RopeContact* best = nullptr;
  for (const RopeContact& c : rope.lastContacts())
    if (c.other == collider && (!best || c.distance < best->distance)) best = &c;
  return best;
}

struct GapCase {
  const char* name;
  RopeShape shape;
  // Measured after the rotation. The turned box has a half extent of 0.3 along y, but a quarter
  // turn about x brings its 0.1 side to face down, so its reach is 0.1.
  float reach;      // from the collider's centre down to its lowest surface point
  Quaternion rotation;
  float gap;        // rope surface to collider surface, as placed
  bool reported;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class RopeContactGap : public ::testing::TestWithParam<GapCase> {};

// Each collider sits above particle 5 (x = 1), its lowest point `gap` above the rope's surface.
TEST_P(RopeContactGap, DistanceIsTheGapBetweenSurfacesNegativeWhenOverlapping) {
  const GapCase& c = GetParam();
  RopeSolver rope = straightRope();
  RopeColliderDef def;
  def.shape = c.shape;
  // Built up from the rope's top at y = 0.05. For SphereOverlap the centre is at 0.05 - 0.03 + 0.2
  // = 0.22, which puts the sphere's lowest point at 0.02, 0.03 inside the rope.
  def.pose.position = {1.0f, 0.05f + c.gap + c.reach, 0.0f};
  def.pose.rotation = c.rotation;
  def.userData = 7;
  int index = rope.addCollider(def);
  ASSERT_TRUE(stepStraight(rope));
  const RopeContact* contact = contactWith(rope, index);
  if (!c.reported) {
    // The message is built only if the check fails, which means contact is not null there, so
    // reading its distance is valid.
    EXPECT_EQ(contact, nullptr) << "distance " << contact->distance;
    return;
  }
  ASSERT_NE(contact, nullptr);
  // The distance describes the gap as placed, even when the same step goes on to push the rope out
  // of an overlap.
  EXPECT_NEAR(contact->distance, c.gap, 2e-3f);
  EXPECT_EQ(contact->distance < 0.0f, c.gap < 0.0f);
  // Particle 5 lies right under the collider. Its neighbours at x = 0.8 and 1.2 are accepted too,
  // because a contact may belong to either end of a segment.
  EXPECT_GE(contact->particle, 4);
  EXPECT_LE(contact->particle, 6);
  // The normal points from the collider towards the rope, which is down here because the collider
  // sits above.
  EXPECT_TRUE(approxEqual(contact->normal, {0, -1, 0}, 1e-3f));
  // The contact point lies on the collider's surface, not on the rope's: its height is that of the
  // collider's lowest point.
  EXPECT_NEAR(contact->point.y, 0.05f + c.gap, 2e-3f);
  // Half the particle spacing is 0.1, so the point may sit up to about that far from the
  // collider's centre line.
  EXPECT_NEAR(contact->point.x, 1.0f, 0.11f);
}

// A rope capsule's own axis is y, and a quarter turn about x lays it along z, across the rope. The
// same turn swaps the y and z sides of a box.
const Quaternion kAcross = angleAxis(90.0f, axis::kRight);  // a capsule lying along z

INSTANTIATE_TEST_SUITE_P(
    RopeSolver, RopeContactGap,
    ::testing::Values(GapCase{"SphereOverlap", ropeSphere(0.2f), 0.2f, identityRotation(), -0.03f, true},
                      GapCase{"SphereNearMiss", ropeSphere(0.2f), 0.2f, identityRotation(), 0.01f, true},
                      GapCase{"SphereFar", ropeSphere(0.2f), 0.2f, identityRotation(), 0.2f, false},
                      GapCase{"SphereJustPastOffset", ropeSphere(0.2f), 0.2f, identityRotation(), 0.025f, false},
                      GapCase{"BoxOverlap", ropeBox({0.1f, 0.1f, 0.3f}), 0.1f, identityRotation(), -0.03f, true},
                      GapCase{"BoxNearMiss", ropeBox({0.1f, 0.1f, 0.3f}), 0.1f, identityRotation(), 0.01f, true},
                      GapCase{"BoxFar", ropeBox({0.1f, 0.1f, 0.3f}), 0.1f, identityRotation(), 0.2f, false},
                      GapCase{"TurnedBoxOverlap", ropeBox({0.1f, 0.3f, 0.1f}), 0.1f, kAcross, -0.02f, true},
                      GapCase{"CapsuleOverlap", ropeCapsule(0.03f, 0.5f), 0.03f, kAcross, -0.03f, true},
                      GapCase{"CapsuleNearMiss", ropeCapsule(0.03f, 0.5f), 0.03f, kAcross, 0.01f, true},
                      GapCase{"CapsuleFar", ropeCapsule(0.03f, 0.5f), 0.03f, kAcross, 0.2f, false}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// The sphere's lowest point starts at y = 0, level with the rope's axis, so the rope has to give
// way by its full radius of 0.05.
TEST(RopeSolver, OverlappingColliderPushesTheRopeOut) {
  RopeSolver rope = straightRope();
  RopeColliderDef def;
  def.shape = ropeSphere(0.2f);
  def.pose.position = {1.0f, 0.2f, 0.0f};  // reaches 0.05 below the rope's axis
  rope.addCollider(def);
  // A rope pinned at its length can only give way by stretching; the contact wins over length.
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(stepStraight(rope));
  // A segment with both ends at the sphere's centre is a point, so this is the distance from that
  // centre to the rope's axis. Out of contact it must be at least 0.2 + 0.05, here less 0.001 of
  // tolerance.
  float clearance = ropeDistanceToSegment(rope, def.pose.position, def.pose.position);
  EXPECT_GT(clearance, 0.2f + 0.05f - 1e-3f);
}

// The sphere's top is at y = 0.8 and the pins are at y = 1, so the rope touches it only where it
// sags between them.
TEST(RopeSolver, RopeDrapedOverASphereReportsItsRestingTouchEveryStep) {
  RopeSettings s = neckSettings();
  RopeSolver rope = makeRope(s, {0, 1, 0}, {2, 1, 0});
  RopeColliderDef def;
  def.shape = ropeSphere(0.4f);
  def.pose.position = {1.0f, 0.4f, 0.0f};
  int sphere = rope.addCollider(def);
  // Three times as many steps as are checked below, to let the swinging die down first.
  for (int frame = 0; frame < 180; ++frame) ASSERT_TRUE(rope.step(kFrame, {0, 1, 0}, {2, 1, 0}));
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_TRUE(rope.step(kFrame, {0, 1, 0}, {2, 1, 0}));
    const RopeContact* touch = contactWith(rope, sphere);
    // Must hold on each of the 60 steps; a resting contact that comes and goes would fail here.
    ASSERT_NE(touch, nullptr) << "frame " << frame;
    // A neck resting on an obstacle must read as touching it (below a small positive threshold).
    EXPECT_LT(touch->distance, 0.005f);
    EXPECT_GT(touch->distance, -0.01f);
  }
  // The distances in the report are cross-checked against the real geometry: the rope's axis stays
  // outside the sphere by its own radius.
  EXPECT_GT(ropeDistanceToSegment(rope, def.pose.position, def.pose.position), 0.4f + 0.05f - 2e-3f);
}

TEST(RopeSolver, DisabledColliderIsIgnoredUntilEnabledAgain) {
  // A twin without any collider, stepped in parallel as the reference for an undisturbed rope.
  RopeSolver plain = straightRope();
  RopeSolver rope = straightRope();
  RopeColliderDef def;
  def.shape = ropeSphere(0.2f);
  def.pose.position = {1.0f, 0.2f, 0.0f};
  def.enabled = false;
  int index = rope.addCollider(def);
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(stepStraight(plain));
    ASSERT_TRUE(stepStraight(rope));
    EXPECT_TRUE(rope.lastContacts().empty());
  }
  // Compared bit for bit and not within a tolerance: a disabled collider may not change the rope's
  // state even by rounding.
  EXPECT_TRUE(sameBits(snapshot(plain), snapshot(rope)));

  // The index from addCollider stays valid while the collider is disabled, so it can be switched
  // back on without being added again.
  ASSERT_TRUE(rope.setColliderEnabled(index, true));
  ASSERT_TRUE(stepStraight(rope));
  EXPECT_NE(contactWith(rope, index), nullptr);
  ASSERT_TRUE(rope.setColliderEnabled(index, false));
  ASSERT_TRUE(stepStraight(rope));
  EXPECT_EQ(contactWith(rope, index), nullptr);
}

TEST(RopeSolver, MovedColliderIsMetWhereItIsNow) {
  RopeSolver rope = straightRope();
  RopeColliderDef def;
  def.shape = ropeSphere(0.2f);
  def.pose.position = {1.0f, 2.0f, 0.0f};
  int index = rope.addCollider(def);
  ASSERT_TRUE(stepStraight(rope));
  EXPECT_EQ(contactWith(rope, index), nullptr);

  // The sphere's lowest point is now 0.26 - 0.2 = 0.06, and the rope's top is at 0.05. That leaves
  // a gap of 0.01, within the offset.
  ASSERT_TRUE(rope.setColliderPose(index, {{1.0f, 0.26f, 0.0f}, identityRotation()}));
  ASSERT_TRUE(stepStraight(rope));
  ASSERT_NE(contactWith(rope, index), nullptr);
  EXPECT_NEAR(contactWith(rope, index)->distance, 0.01f, 2e-3f);

  // With radius 0.1 at the same place the lowest point rises to 0.16, a gap of 0.11.
  ASSERT_TRUE(rope.setColliderShape(index, ropeSphere(0.1f)));  // shrinks out of reach
  ASSERT_TRUE(stepStraight(rope));
  EXPECT_EQ(contactWith(rope, index), nullptr);
  // Exact equality is right here, because the stored value comes from the same literal with no
  // arithmetic in between.
  EXPECT_EQ(rope.collider(index)->shape.radius, 0.1f);
}

TEST(RopeSolver, ColliderIndicesAreStableAndMapBackToTheirUserData) {
  RopeSolver rope = straightRope();
  auto sphereAt = [](Vector3 at, std::uint64_t data) {
    RopeColliderDef def;
    def.shape = ropeSphere(0.2f);
    def.pose.position = at;
    def.userData = data;
    return def;
  };
  int far = rope.addCollider(sphereAt({1, 5, 0}, 100));
  int touching = rope.addCollider(sphereAt({0.6f, 0.24f, 0}, 200));
  // Placed as low as the touching sphere, so it would show up in the final report if removing it
  // had no effect.
  int removed = rope.addCollider(sphereAt({1.4f, 0.24f, 0}, 300));
  EXPECT_NE(far, touching);
  EXPECT_NE(touching, removed);
  EXPECT_EQ(rope.colliderUserData(far), 100u);
  EXPECT_EQ(rope.colliderUserData(touching), 200u);

  ASSERT_TRUE(rope.removeCollider(removed));
  // A second removal of the same index fails instead of hitting another collider.
  EXPECT_FALSE(rope.removeCollider(removed));
  EXPECT_EQ(rope.colliderUserData(removed), std::nullopt);
  EXPECT_EQ(rope.collider(removed), nullptr);
  // An index that was not handed out gives the same answer as a removed one.
  EXPECT_EQ(rope.colliderUserData(12345), std::nullopt);
  EXPECT_EQ(rope.colliderCount(), 2);
  // A new collider never takes an old index: a stale index in an old report names nothing.
  int added = rope.addCollider(sphereAt({1, 5, 5}, 400));
  EXPECT_NE(added, removed);
  EXPECT_NE(added, far);
  EXPECT_NE(added, touching);
  EXPECT_EQ(rope.colliderUserData(touching), 200u);  // earlier ones keep theirs

  ASSERT_TRUE(stepStraight(rope));
  ASSERT_FALSE(rope.lastContacts().empty());
  // Only the sphere with data 200 is within reach: two are far away and the fourth has been
  // removed.
  for (const RopeContact& c : rope.lastContacts()) EXPECT_EQ(rope.colliderUserData(c.other), 200u);
}

TEST(RopeSolver, ReportListsOneContactPerParticleAndColliderInParticleOrder) {
  RopeSolver rope = straightRope();
  RopeColliderDef wide;
  wide.shape = ropeBox({0.35f, 0.1f, 0.3f});
  // The box spans x from 0.65 to 1.35, which takes in the particles at 0.8, 1.0 and 1.2. Its
  // underside is at 0.16 - 0.1 = 0.06.
  wide.pose.position = {1.0f, 0.16f, 0.0f};  // over particles 4 to 6, 0.01 above the rope
  int box = rope.addCollider(wide);
  RopeColliderDef low;
  low.shape = ropeSphere(0.1f);
  low.pose.position = {0.4f, -0.16f, 0.0f};  // under particle 2
  int sphere = rope.addCollider(low);
  ASSERT_TRUE(stepStraight(rope));
  auto contacts = rope.lastContacts();
  // The order and the two ends mean something only with at least one contact from each collider.
  ASSERT_GE(contacts.size(), 2u);
  for (size_t i = 1; i < contacts.size(); ++i) {
    // Strictly increasing pairs of particle and collider index give the order and also rule out a
    // repeated pair.
    bool ordered = contacts[i - 1].particle < contacts[i].particle ||
                   (contacts[i - 1].particle == contacts[i].particle && contacts[i - 1].other < contacts[i].other);
    EXPECT_TRUE(ordered) << "contact " << i;
  }
  // The box was added first, yet the sphere leads the list, because particle 2 comes before the
  // box's particles.
  EXPECT_EQ(contacts.front().other, sphere);
  EXPECT_EQ(contacts.back().other, box);
}

struct BadShapeCase {
  const char* name;
  RopeShape shape;
  RopePose pose;
  // The text the error must contain. Its first part also tells the test which setter to try the
  // bad value on.
  const char* field;
};

void PrintTo(const BadShapeCase& c, std::ostream* os) { *os << c.name; }

class RopeBadCollider : public ::testing::TestWithParam<BadShapeCase> {};

TEST_P(RopeBadCollider, IsRefusedWithTheFieldNamed) {
  const BadShapeCase& c = GetParam();
  RopeSolver rope = straightRope();
  std::string error;
  EXPECT_EQ(rope.addCollider({c.shape, c.pose, 0, true}, &error), kNoRopeCollider);
  EXPECT_NE(error.find(c.field), std::string::npos) << error;
  // A refused collider must leave nothing behind, not even an empty place in the count.
  EXPECT_EQ(rope.colliderCount(), 0);

  // The same values refused on an existing collider leave it as it was.
  int index = rope.addCollider({ropeSphere(0.1f), {}, 0, true});
  // Cleared so that the text from the refused add cannot satisfy the next check.
  error.clear();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // RopePose.position gives true, RopeShape.radius gives false.
  bool badPose = std::string(c.field).rfind("RopePose", 0) == 0;
  EXPECT_FALSE(badPose ? rope.setColliderPose(index, c.pose, &error) : rope.setColliderShape(index, c.shape, &error));
  EXPECT_NE(error.find(c.field), std::string::npos) << error;
  // Both the shape and the pose are checked, whichever setter was refused.
  EXPECT_EQ(rope.collider(index)->shape.radius, 0.1f);
  EXPECT_EQ(rope.collider(index)->pose.position, Vector3(0.0f));
  // A NaN or infinity that had slipped into the collider would spread to the particles during this
  // step.
  ASSERT_TRUE(stepStraight(rope));
  EXPECT_TRUE(allFinite(rope));
}

INSTANTIATE_TEST_SUITE_P(
    RopeSolver, RopeBadCollider,
    ::testing::Values(BadShapeCase{"NegativeRadius", ropeSphere(-1.0f), {}, "RopeShape.radius"},
                      BadShapeCase{"NanRadius", ropeCapsule(NAN, 1.0f), {}, "RopeShape.radius"},
                      BadShapeCase{"NegativeHalfHeight", ropeCapsule(0.1f, -1.0f), {}, "RopeShape.halfHeight"},
                      BadShapeCase{"InfiniteBox", ropeBox({1.0f, INFINITY, 1.0f}), {}, "RopeShape.halfExtents.y"},
                      BadShapeCase{"NanPosition", ropeSphere(0.1f), {{NAN, 0, 0}, identityRotation()}, "RopePose.position"},
                      BadShapeCase{"ZeroRotation", ropeSphere(0.1f), {{0, 0, 0}, Quaternion(0, 0, 0, 0)}, "RopePose.rotation"}),
    [](const ::testing::TestParamInfo<BadShapeCase>& info) { return std::string(info.param.name); });

TEST(RopeSolver, ChangingAMissingColliderSaysSo) {
  // This rope has no colliders at all, so index 3 names nothing and each setter must return false.
  RopeSolver rope = straightRope();
  std::string error;
  EXPECT_FALSE(rope.setColliderPose(3, {}, &error));
  EXPECT_NE(error.find("no collider 3"), std::string::npos) << error;
  EXPECT_FALSE(rope.setColliderShape(3, ropeSphere(1.0f), &error));
  EXPECT_FALSE(rope.setColliderEnabled(3, true));
}

}  // namespace
}  // namespace tall
