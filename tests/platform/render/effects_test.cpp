/*
 * Checks what tube renderers, blob shadows and particle emitters add to a gathered frame. The
 * tests build objects in the rig's world, run engine frames where physics, ropes or emitters need
 * time to act, then gather and read the frame's lists: items for tubes, shadows and billboards.
 * Gathering steps no frame, so the world can be compared with the frame as it stands. The last
 * test draws such a frame with a renderer that has no GPU and checks its counts.
 */
#include "render_rig.h"

#include "platform/log/log.h"
#include "platform/rope/particle_rope.h"

#include <cmath>

namespace tall::testing {
namespace {

class EffectsTest : public RenderRig {
 protected:
  void SetUp() override { camera({0.0f, 3.0f, -10.0f}); }

  // Looks the tube up by key, whose id is the address of the component. The result points into the
  // frame's item list, so it is good until that frame ends or is gathered into again; null means
  // the tube was not drawn.
  static const DrawItem* tubeItem(const RenderFrame& frame, const TubeRenderer& tube) {
    for (const DrawItem& item : frame.items) {
      if (item.key.id == &tube) return &item;
    }
    return nullptr;
  }
};

// ---- Tubes ----

TEST_F(EffectsTest, TheNeckTubeRunsThroughTheRopesParticlesEveryFrame) {
  // createObject leaves the giraffe without life until bringToLife, so the rope finds its pins and
  // fields already set when it starts.
  SceneObject& giraffe = world().createObject("Giraffe");
  SceneObject& base = world().createObject("Base", &giraffe.transform());
  base.transform().setPosition({0, 1, 0});
  SceneObject& head = world().createObject("Head", &giraffe.transform());
  head.transform().setPosition({2, 3, 0});
  SceneObject& neck = world().createObject("Neck", &giraffe.transform());
  ParticleRope& rope = neck.addComponent<ParticleRope>();
  rope.startPin = &base;
  rope.endPin = &head;
  rope.particleCount = 10;
  rope.restLength = 4.0f;  // longer than the pins are apart: it sags
  TubeRenderer& neckTube = neck.addComponent<TubeRenderer>();
  neckTube.color = {0.9f, 0.7f, 0.2f, 1};
  neckTube.setPoints({{50, 0, 0}, {60, 0, 0}});  // the rope wins over code points
  world().bringToLife(giraffe);
  frames(30);

  const std::vector<Vector3> particles(rope.positions().begin(), rope.positions().end());
  ASSERT_EQ(particles.size(), 10u);
  RenderFrame frame = gather();
  const DrawItem* item = tubeItem(frame, neckTube);
  ASSERT_NE(item, nullptr);
  // Built by the same tube() from the rope's particles, so what is compared is which points,
  // radius and sides reach the frame, not whether the tube's shape is right.
  const Mesh expected = tube(particles, neckTube.radius, neckTube.sides, true);
  EXPECT_EQ(item->mesh->positions, expected.positions);
  EXPECT_EQ(item->mesh->indices, expected.indices);
  EXPECT_EQ(item->indexCount, expected.indices.size());
  EXPECT_EQ(item->color, neckTube.color);
  EXPECT_EQ(item->model, Matrix4(1.0f)) << "the points are world space";
  EXPECT_TRUE(item->dynamic);

  // Unchanged points keep the same GPU copy; a moving rope asks for a new upload.
  const MeshKey still = item->key;
  EXPECT_EQ(tubeItem(gather(), neckTube)->key, still);
  // Moving the end pin moves the last particle, so the points differ from those gathered before.
  // The id names the component and stays; the revision stands for the content and has to change.
  head.transform().setPosition({-1, 4, 1});
  frames(10);
  frame = gather();
  item = tubeItem(frame, neckTube);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->key.id, still.id);
  EXPECT_NE(item->key.revision, still.revision);
  EXPECT_EQ(item->mesh->positions,
            tube(std::vector<Vector3>(rope.positions().begin(), rope.positions().end()), neckTube.radius, neckTube.sides, true)
                .positions);
}

// A kept gatherer rebuilds the tube in its own storage, but never under a frame someone still holds.
TEST_F(EffectsTest, AFrameKeptFromBeforeKeepsItsTubeAsItWas) {
  SceneObject& o = world().spawnObject("Cable");
  TubeRenderer& cable = o.addComponent<TubeRenderer>();
  cable.setPoints({{-2, 1, 0}, {2, 1, 0}});
  FrameGatherer gatherer;
  RenderFrame live;
  gatherer.gather(world(), kPortrait, live);
  const RenderFrame kept = live;  // holds the first tube
  // A copy by value: a reference into the kept mesh would change together with it, and the
  // comparison below could not fail.
  const std::vector<Vector3> first = tubeItem(kept, cable)->mesh->positions;

  cable.setPoints({{-2, 3, 0}, {2, 3, 0}});
  gatherer.gather(world(), kPortrait, live);
  ASSERT_NE(tubeItem(live, cable), nullptr);
  EXPECT_EQ(tubeItem(kept, cable)->mesh->positions, first) << "the kept frame's tube changed under it";
  EXPECT_EQ(tubeItem(live, cable)->mesh->positions, tube({{-2, 3, 0}, {2, 3, 0}}, cable.radius, cable.sides, true).positions);
  EXPECT_NE(tubeItem(live, cable)->key, tubeItem(kept, cable)->key);
}

TEST_F(EffectsTest, ATubeWithoutARopeRunsThroughThePointsCodeSets) {
  SceneObject& o = world().spawnObject("Cable");
  TubeRenderer& tube = o.addComponent<TubeRenderer>();
  EXPECT_TRUE(gather().items.empty()) << "no points yet";
  tube.setPoints({{-2, 1, 0}, {0, 2, 0}, {2, 1, 0}});
  const RenderFrame frame = gather();
  const DrawItem* item = tubeItem(frame, tube);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item->worldBounds.min.x, -2.0f, 0.2f);
  EXPECT_NEAR(item->worldBounds.max.x, 2.0f, 0.2f);
  EXPECT_NEAR(item->worldBounds.max.y, 2.0f + tube.radius, 1e-3f);

  // Two tubes never share a revision, so a cache keyed by them cannot confuse one for the other.
  SceneObject& other = world().spawnObject("Other cable");
  TubeRenderer& second = other.addComponent<TubeRenderer>();
  second.setPoints(tube.points());
  const RenderFrame both = gather();
  ASSERT_NE(tubeItem(both, second), nullptr);
  EXPECT_NE(tubeItem(both, second)->key.revision, tubeItem(both, tube)->key.revision);
}

TEST_F(EffectsTest, ATubeWithUnusableFieldsIsNotDrawnAndSaysSoOnce) {
  LogCapture log(true);
  SceneObject& o = world().spawnObject("Cable");
  TubeRenderer& tube = o.addComponent<TubeRenderer>();
  tube.setPoints({{-2, 1, 0}, {2, 1, 0}});
  const struct {
    float radius;
    int sides;
    const char* field;
  } cases[] = {{0.0f, 8, "TubeRenderer.radius"}, {0.1f, 100000, "TubeRenderer.sides"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    log.clear();
    tube.radius = c.radius;
    tube.sides = c.sides;
    EXPECT_TRUE(gather().items.empty());
    // The second gather is what proves that the report is remembered. gather() hands in no kept
    // gatherer, so the memory cannot depend on one.
    EXPECT_TRUE(gather().items.empty());
    EXPECT_EQ(log.count(c.field), 1) << "one line, not one per frame";
    EXPECT_EQ(log.count("Cable"), 1);
    // Back to good values: the tube is drawn again at once, so a refusal does not stick, and the
    // next case starts from a tube that works.
    tube.radius = 0.1f;
    tube.sides = 8;
    EXPECT_EQ(gather().items.size(), 1u);
  }
}

// ---- Blob shadows ----

TEST_F(EffectsTest, AShadowLiesOnTheFirstSolidGroundBelowTheObject) {
  // Going down from the ball at y = 3, the foot's box stands at y = 2 and the trigger at y = 1,
  // both straight above the ground's top at 0. The disc must pass both and land at (1, 0, 2).
  ground(0.0f);
  SceneObject& ball = world().spawnObject("Ball");
  ball.transform().setPosition({1, 3, 2});
  ball.addComponent<SphereCollider>();  // its own colliders cast no shadow on it
  SceneObject& foot = world().spawnObject("Foot", &ball.transform());
  foot.transform().setLocalPosition({0, -1, 0});
  foot.addComponent<BoxCollider>();
  SceneObject& zone = world().spawnObject("Trigger zone");
  zone.transform().setPosition({1, 1, 2});
  BoxCollider& trigger = zone.addComponent<BoxCollider>();
  trigger.setIsTrigger(true);
  BlobShadow& shadow = ball.addComponent<BlobShadow>();
  shadow.radius = 0.6f;
  shadow.opacity = 0.5f;
  shadow.maxDistance = 10.0f;
  frames(3);

  RenderFrame frame = gather();
  ASSERT_EQ(frame.shadows.size(), 1u);
  const ShadowDisc& disc = frame.shadows[0];
  EXPECT_TRUE(approxEqual(disc.center, {1, 0, 2}));
  EXPECT_TRUE(approxEqual(disc.normal, {0, 1, 0}));
  EXPECT_FLOAT_EQ(disc.radius, 0.6f);
  EXPECT_NEAR(disc.opacity, 0.5f * (1.0f - 3.0f / 10.0f), 1e-5f) << "fades with the height above the ground";

  // Scaled up, the disc grows with the object's horizontal size.
  ball.transform().setLocalScale({2, 1, 3});
  frames(1);
  frame = gather();
  ASSERT_EQ(frame.shadows.size(), 1u);
  EXPECT_FLOAT_EQ(frame.shadows[0].radius, 0.6f * 3.0f);

  shadow.setEnabled(false);
  EXPECT_TRUE(gather().shadows.empty());
}

TEST_F(EffectsTest, AShadowNeedsGroundWithinReach) {
  const struct {
    const char* name;
    bool ground;
    float height;
    size_t shadows;
    float opacity;
  } cases[] = {
      {"standing on the ground", true, 0.0f, 1, 0.35f},
      {"sunk a little into the ground", true, -0.1f, 1, 0.35f},
      {"within reach", true, 15.0f, 1, 0.35f * 0.25f},
      {"farther than maxDistance", true, 21.0f, 0, 0.0f},
      {"no collider below", false, 2.0f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // clear() empties the world, the camera from SetUp included, so the case makes its own.
    world().clear();
    camera({0.0f, 3.0f, -10.0f});
    if (c.ground) ground(0.0f);
    SceneObject& lion = world().spawnObject("Lion");
    lion.transform().setPosition({0, c.height, 0});
    lion.addComponent<BlobShadow>();  // maxDistance 20, opacity 0.35
    frames(3);
    const RenderFrame frame = gather();
    ASSERT_EQ(frame.shadows.size(), c.shadows);
    if (c.shadows) {
      EXPECT_NEAR(frame.shadows[0].opacity, c.opacity, 1e-5f);
    }
  }
}

// ---- Particles ----

ParticleEmitter& still(World& world, const std::string& name, Vector3 position, Color color, float size) {
  // Makes three particles that hold still: no speed, ten seconds of life, and equal start and end
  // values so that age alters neither colour nor size. A few frames later they still stand at the
  // emitter, which lets the tests compare positions and counts.
  SceneObject& o = world.createObject(name);
  o.transform().setPosition(position);
  ParticleEmitter& e = o.addComponent<ParticleEmitter>();
  e.burstCount = 3;
  e.speed = {0.0f, 0.0f};
  e.lifetime = {10.0f, 10.0f};
  e.startColor = e.endColor = color;
  e.startSize = e.endSize = size;
  world.bringToLife(o);
  return e;
}

TEST_F(EffectsTest, ParticlesBecomeBillboardsFarthestFirst) {
  still(world(), "Near sparks", {0, 3, 0}, {1, 1, 0, 1}, 0.2f);
  still(world(), "Far sparks", {0, 3, 20}, {1, 0, 0, 0.5f}, 0.4f);
  still(world(), "Sparks behind", {0, 3, -30}, {0, 1, 0, 1}, 0.3f);
  ParticleEmitter& off = still(world(), "Switched off", {1, 3, 0}, {0, 0, 1, 1}, 0.3f);
  frames(2);
  off.setEnabled(false);

  const RenderFrame frame = gather();
  // Four emitters with three particles make twelve. Those behind the camera at z = -10 and those
  // switched off drop out, leaving three at distance 30 and then three at distance 10.
  ASSERT_EQ(frame.billboards.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Billboard& b = frame.billboards[i];
    const bool far = i < 3;
    EXPECT_TRUE(approxEqual(b.position, far ? Vector3(0, 3, 20) : Vector3(0, 3, 0)));
    EXPECT_FLOAT_EQ(b.size, far ? 0.4f : 0.2f);
    EXPECT_EQ(b.color, far ? Color(1, 0, 0, 0.5f) : Color(1, 1, 0, 1));
  }
}

TEST_F(EffectsTest, TheNullRendererCountsWhatAGpuWouldDraw) {
  ground(0.0f);
  boxObject("Crate", {1, 0, 0, 1}, {0, 0.5f, 0});  // 12 triangles
  boxObject("Glass", {1, 1, 1, 0.5f}, {2, 0.5f, 0});
  SceneObject& ball = world().spawnObject("Ball");
  ball.transform().setPosition({0, 2, 0});
  ball.addComponent<BlobShadow>();
  still(world(), "Sparks", {0, 3, 0}, {1, 1, 0, 1}, 0.2f);
  frames(3);

  NullRenderer renderer;
  const RenderFrame& frame = renderer.render(world(), kPortrait);
  EXPECT_EQ(frame.items.size(), 2u);
  EXPECT_EQ(frame.shadows.size(), 1u);
  EXPECT_EQ(frame.billboards.size(), 3u);
  // Two calls for the boxes, which have a mesh each, one for the shadow and one for the three
  // billboards together. The ground is a collider without a mesh and adds nothing.
  EXPECT_EQ(renderer.stats().drawCalls, 2 + 1 + 1);
  EXPECT_EQ(renderer.stats().triangles, 12 + 12 + 2 + 3 * 2);
  EXPECT_EQ(renderer.frameCount, 1u);
  // An empty frame shows that the stats describe the last draw alone, while frameCount runs on.
  renderer.draw(RenderFrame{});
  EXPECT_EQ(renderer.stats().drawCalls, 0);
  EXPECT_EQ(renderer.frameCount, 2u);
}

}  // namespace
}  // namespace tall::testing
