/*
 * Exercises Transform inside a World: local values composed into world values, world values set
 * under a parent, reparenting, sibling order, orbiting a point and the active state inherited from
 * a parent. The fixture holds a World and spawns named objects in it, handing back their
 * transforms. Poses are compared within a tolerance because rotations bring rounding, while links
 * between transforms are compared by address.
 */
#include "platform/core/world.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
  if (approxEqual(a, b, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                       << "," << b.z << ")";
}

struct TransformTest : ::testing::Test {
  World w;
  Transform& make(const char* name, Transform* parent = nullptr) { return w.spawnObject(name, parent).transform(); }
};

TEST_F(TransformTest, WorldValuesComposeThroughTheHierarchy) {
  Transform& p = make("p");
  p.setLocalPosition({1, 0, 0});
  p.setLocalEulerAngles({0, 90, 0});
  p.setLocalScale(Vector3(2));
  Transform& c = make("c", &p);
  c.setLocalPosition({0, 0, 1});
  // The parent's scale of 2 takes the local (0, 0, 1) to (0, 0, 2), its 90 degree yaw turns that
  // to (2, 0, 0), and its position adds 1 on x.
  EXPECT_TRUE(Near(c.position(), {3, 0, 0}));
  EXPECT_TRUE(Near(c.forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(c.lossyScale(), Vector3(2)));
  EXPECT_TRUE(Near(p.inverseTransformPoint(c.position()), {0, 0, 1}));
  EXPECT_TRUE(Near(p.transformPoint({0, 0, 1}), {3, 0, 0}));
  // A change above reaches the cached world values below.
  p.setLocalPosition({0, 0, 0});
  EXPECT_TRUE(Near(c.position(), {2, 0, 0}));
}

TEST_F(TransformTest, SettingWorldValuesUnderARotatedParent) {
  Transform& p = make("p");
  p.setPosition({5, 1, 0});
  p.setEulerAngles({0, 45, 0});
  Transform& c = make("c", &p);
  c.setPosition({0, 2, 3});
  c.setRotation(eulerToRotation({10, 20, 30}));
  EXPECT_TRUE(Near(c.position(), {0, 2, 3}));
  EXPECT_TRUE(approxSameRotation(c.rotation(), eulerToRotation({10, 20, 30})));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  Transform& a = make("a");
  a.setPosition({10, 0, 0});
  a.setEulerAngles({0, 90, 0});
  Transform& b = make("b");
  b.setPosition({1, 2, 3});
  b.setEulerAngles({0, 30, 0});
  Transform& c = make("c", &a);
  c.setPosition({4, 5, 6});
  Quaternion rot = c.rotation();

  c.setParent(&b, true);
  EXPECT_EQ(c.parent(), &b);
  EXPECT_TRUE(Near(c.position(), {4, 5, 6}));
  EXPECT_TRUE(approxSameRotation(c.rotation(), rot));
  EXPECT_EQ(a.childCount(), 0);

  // These numbers are relative to b. Reparenting to the root without keeping the world pose leaves
  // them as they are, so they become the world position.
  Vector3 local = c.localPosition();
  c.setParent(nullptr, false);
  EXPECT_TRUE(Near(c.position(), local));
  EXPECT_EQ(w.roots().back(), &c);
}

TEST_F(TransformTest, ReparentingUnderOwnDescendantIsRefused) {
  Transform& a = make("a");
  Transform& b = make("b", &a);
  // Accepting this would close a cycle between a and b, so both links must stay as they were.
  a.setParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
}

TEST_F(TransformTest, SiblingOrder) {
  Transform& p = make("p");
  Transform& x = make("x", &p);
  Transform& y = make("y", &p);
  Transform& z = make("z", &p);
  EXPECT_EQ(z.siblingIndex(), 2);
  z.setAsFirstSibling();
  EXPECT_EQ(p.child(0), &z);
  EXPECT_EQ(p.child(1), &x);
  x.setAsLastSibling();
  // The order went from x, y, z to z, x, y and now to z, y, x, which leaves y at index 1.
  EXPECT_EQ(p.child(2), &x);
  EXPECT_EQ(y.siblingIndex(), 1);
  EXPECT_EQ(p.child(5), nullptr);
}

TEST_F(TransformTest, RotateAroundAPoint) {
  Transform& t = make("t");
  t.setPosition({1, 0, 0});
  t.rotateAround({0, 0, 0}, axis::kUp, 90);
  // A quarter turn about up carries +X to -Z and also turns the object itself, so its forward goes
  // from +Z to +X.
  EXPECT_TRUE(Near(t.position(), {0, 0, -1}));
  EXPECT_TRUE(Near(t.forward(), {1, 0, 0}));
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivates) {
  Transform& off = make("off");
  off.object().setActive(false);
  Transform& c = make("c");
  c.setParent(&off);
  EXPECT_FALSE(c.object().activeInHierarchy());
  c.setParent(nullptr);
  EXPECT_TRUE(c.object().activeInHierarchy());
}

}  // namespace
}  // namespace tall
