// The ropes meet a collider where physics has it: its centre, the object's pose and scale by the
// physics rules, and near misses within the contact offset reported with a positive distance.
#include "rope_scene_fixture.h"

namespace tall {
namespace {

using namespace rope_test;

struct ShapeCase {
  const char* name;
  std::function<void(SceneObject&)> collider;
  Vector3 scale{1.0f};
  Vector3 euler{0.0f};
  float parentScale = 1.0f;  // the object sits under a parent of this uniform scale
  float top = 0.0f;          // the highest point of the shape over the rope's line x, y = top, z = 0
  float gap = 0.0f;          // from the rope's surface down to `top`
  bool reported = true;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

void addSphere(SceneObject& o, float radius, Vector3 center = Vector3(0.0f)) {
  SphereCollider& s = o.addComponent<SphereCollider>();
  s.setRadius(radius);
  s.setCenter(center);
}

void addCapsule(SceneObject& o, float radius, float height, int direction) {
  CapsuleCollider& c = o.addComponent<CapsuleCollider>();
  c.setRadius(radius);
  c.setHeight(height);
  c.setDirection(direction);
}

// A weightless straight rope along x from -2 to 2 (a particle at x = 0) hangs still above an object
// at the origin, its surface `gap` above the shape's top; the first report shows what it met.
class ScaledShape : public RopeScene, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ScaledShape, IsMetAtItsScaledSurface) {
  const ShapeCase& c = GetParam();
  constexpr float kRadius = 0.05f;
  constexpr float kOffset = 0.02f;
  float y = c.top + kRadius + c.gap;
  ParticleRope& r = rope({-2, y, 0}, {2, y, 0}, [](ParticleRope& p) {
    p.particleCount = 21;
    p.gravity = Vector3(0.0f);
    p.radius = kRadius;
    p.contactOffset = kOffset;
  });
  SceneObject& parent = object("Tree", {0, 0, 0});
  parent.transform().setLocalScale(Vector3(c.parentScale));
  SceneObject& branch = object("Branch", {0, 0, 0}, &parent.transform());
  branch.transform().setLocalScale(c.scale);
  branch.transform().setLocalEulerAngles(c.euler);
  c.collider(branch);
  RopeCollider& rc = branch.addComponent<RopeCollider>();
  ReportLog log;
  log.listen(r);
  frame();
  ASSERT_EQ(log.reports.size(), 1u);
  int index = r.colliderIndex(rc);
  ASSERT_NE(index, kNoRopeCollider);
  if (!c.reported) {
    EXPECT_EQ(log.lastWith(index), 0);
    return;
  }
  ASSERT_GT(log.lastWith(index), 0);
  const RopeContact* closest = nullptr;
  for (const RopeContact& contact : log.last()) {
    if (contact.other == index && (!closest || contact.distance < closest->distance)) closest = &contact;
  }
  EXPECT_NEAR(closest->distance, c.gap, 2e-3f);
  EXPECT_NEAR(closest->point.y, c.top, 5e-3f);
  EXPECT_TRUE(approxEqual(closest->normal, axis::kUp, 1e-2f)) << closest->normal.x << " " << closest->normal.y;
  EXPECT_EQ(r.physicsColliderOf(closest->other), branch.getComponent<Collider>());
}

INSTANTIATE_TEST_SUITE_P(
    RopeCollider, ScaledShape,
    ::testing::Values(
        ShapeCase{"SphereScaledTwoNearMiss", [](SceneObject& o) { addSphere(o, 0.5f); }, Vector3(2.0f), {}, 1, 1.0f, 0.01f},
        ShapeCase{"SphereScaledTwoOverlap", [](SceneObject& o) { addSphere(o, 0.5f); }, Vector3(2.0f), {}, 1, 1.0f, -0.03f},
        ShapeCase{"SphereTakesItsLargestScale", [](SceneObject& o) { addSphere(o, 0.5f); }, {1.0f, 0.5f, 3.0f}, {}, 1,
                  1.5f, 0.01f},
        ShapeCase{"MirroredSphereWithACentre", [](SceneObject& o) { addSphere(o, 0.5f, {0, 0.25f, 0}); },
                  {-2.0f, 1.0f, 1.0f}, {}, 1, 1.25f, 0.01f},
        ShapeCase{"ParentScaleCounts", [](SceneObject& o) { addSphere(o, 0.5f); }, Vector3(1.0f), {}, 2, 1.0f, 0.01f},
        ShapeCase{"BoxScalesPerAxis", [](SceneObject& o) { o.addComponent<BoxCollider>().setSize(Vector3(1.0f)); },
                  {3.0f, 2.0f, 1.0f}, {}, 1, 1.0f, 0.01f},
        ShapeCase{"CapsuleRadiusFromTheOtherAxes", [](SceneObject& o) { addCapsule(o, 0.25f, 2.0f, 0); },
                  {1.0f, 2.0f, 1.0f}, {}, 1, 0.5f, 0.01f},
        ShapeCase{"CapsuleHeightFromItsAxis", [](SceneObject& o) { addCapsule(o, 0.25f, 2.0f, 1); },
                  {1.0f, 3.0f, 1.0f}, {}, 1, 3.0f, 0.01f},
        ShapeCase{"CapsuleAlongZTurnedUpright", [](SceneObject& o) { addCapsule(o, 0.25f, 2.0f, 2); },
                  {1.0f, 1.0f, 2.0f}, {90.0f, 0.0f, 0.0f}, 1, 2.0f, 0.01f},
        ShapeCase{"NearMissInsideTheOffset", [](SceneObject& o) { addSphere(o, 0.5f); }, Vector3(1.0f), {}, 1, 0.5f,
                  0.015f},
        ShapeCase{"MissBeyondTheOffset", [](SceneObject& o) { addSphere(o, 0.5f); }, Vector3(1.0f), {}, 1, 0.5f, 0.03f,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RopeScene, ScalingAnObjectBetweenStepsResizesItsShapeInTheRopes) {
  ParticleRope& r = rope({-2, 1.06f, 0}, {2, 1.06f, 0}, [](ParticleRope& p) {
    p.particleCount = 21;
    p.gravity = Vector3(0.0f);
  });
  SceneObject& ball = sphere("Ball", {0, 0, 0}, 0.5f);
  RopeCollider& rc = *ball.getComponent<RopeCollider>();
  ReportLog log;
  log.listen(r);
  frame();
  EXPECT_EQ(log.lastWith(r.colliderIndex(rc)), 0);
  ball.transform().setLocalScale(Vector3(2.0f));  // the top rises to 1.0, 0.01 under the rope
  frame();
  EXPECT_GT(log.lastWith(r.colliderIndex(rc)), 0);
}

}  // namespace
}  // namespace tall
