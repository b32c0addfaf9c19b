/*
 * Turns a loaded level into a top-down PNG. A walk over the scene tree fills one Picture with mesh
 * draws, ground rectangles and the stretch of x they span; painting waits until that is complete,
 * because the image's frame depends on the span. The active scene is gathered first, then the end
 * level is woken for one frame and its walls are added. Painting goes by layers, from scenery at
 * the bottom to collider footprints and the finish band at the top.
 */
#include "level_preview.h"

#include "host/asset_root.h"
#include "endlevel/end_level_controller.h"
#include "game/game_components.h"
#include "host/game_session.h"
#include "giraffe/player.h"
#include "host/option_reader.h"
#include "platform/engine/engine.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/collider.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace tall {

namespace {

// Clouds and the like float above everything; the picture is of the ground and what is on it.
constexpr float kCeiling = 12.0f;
// Room around what the level holds, along the run and across it (metres).
constexpr float kMarginAlong = 8.0f;
constexpr float kHalfWidth = 10.0f;
constexpr float kTrackHalfWidth = 2.6f;
// How strongly the scenery is faded towards grey, so that the kinds stand out.
constexpr float kSceneryFade = 0.35f;

// The matrix is held by value, so an object gathered before the end level's frame is drawn where
// it stood then, even if that frame moves it.
struct DrawCommand {
  std::shared_ptr<const Mesh> mesh;
  SubMesh part;
  Matrix4 model{1.0f};
  Color color{1.0f};
  bool gameplay = false;
};

struct RectCommand {
  float x0, z0, x1, z1;
  Color color;
  bool onTop = false;  // over the meshes of the kinds, not under them
};

struct Picture {
  std::vector<DrawCommand> meshes;
  std::vector<RectCommand> rects;
  float minX = std::numeric_limits<float>::max();
  float maxX = std::numeric_limits<float>::lowest();

  void reach(float x) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
};

Color faded(Color c) { return Color(glm::mix(Vector3(c), Vector3(0.6f), kSceneryFade), 1.0f); }

// Walks the subtree (inactive objects too when `includeInactive`), each object in the colour of
// its nearest kind, or its own.
void collect(const Transform& t, ObjectKind inherited, bool includeInactive, Picture& picture) {
  const SceneObject& object = t.object();
  if (!includeInactive && !object.activeInHierarchy()) return;
  const ObjectKind own = kindOf(object);
  // A plain mesh under a branch takes the branch's kind, while a hive under it starts a kind of
  // its own for its subtree.
  const ObjectKind kind = own != ObjectKind::None ? own : inherited;
  const bool gameplay = kind != ObjectKind::None;
  // Scenery doesn't count towards the span, so a distant hill can't stretch the picture. The pivot
  // is measured, not the mesh, and the margin leaves room for what sticks out.
  if (gameplay) picture.reach(t.position().x);
  const MeshFilter* filter = object.getComponent<MeshFilter>();
  const MeshRenderer* renderer = object.getComponent<MeshRenderer>();
  if (filter && renderer && filter->sharedMesh()) {
    for (const SubMesh& part : effectiveSubMeshes(*filter->mesh())) {
      const Material* material = renderer->material(part.materialSlot);
      // This own is a colour and hides the kind of the same name until the loop body ends.
      const Color own = material ? material->mainColor : Color(1.0f);
      Color color = faded(own);
      if (gameplay) color = kind == ObjectKind::FinishLine ? own : kindColor(kind);
      picture.meshes.push_back({filter->sharedMesh(), part, t.localToWorldMatrix(), color, gameplay});
    }
  }
  // What the head meets is its collider: its footprint, in the kind's colour over the meshes (a
  // lion spawner's wide box under them).
  if (own != ObjectKind::None && own != ObjectKind::FinishLine && own != ObjectKind::Corridor) {
    // Crossed limits stand for no collider: with neither a box nor a sphere they fail the lo < hi
    // test below and no rectangle is added.
    Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    if (const BoxCollider* box = object.getComponent<BoxCollider>()) {
      for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner pick the sides: corner 5 is binary 101, so +x, -y, +z. Taking
        // all eight through the matrix gives a turned box the axis-aligned rectangle around it,
        // which can be larger than its true outline.
        const Vector3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
        const Vector3 w(t.localToWorldMatrix() * Vector4(box->center() + sign * box->size(), 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
      }
    } else if (const SphereCollider* sphere = object.getComponent<SphereCollider>()) {
      const Vector3 at(t.localToWorldMatrix() * Vector4(sphere->center(), 1.0f));
      // A mirrored object has a negative scale, hence abs. The largest axis sets the radius: 0.5
      // under scale (1, -2, 1) gives 1.0.
      const Vector3 s = glm::abs(t.lossyScale());
      const float r = sphere->radius() * std::max({s.x, s.y, s.z});
      lo = at - Vector3(r);
      hi = at + Vector3(r);
    }
    if (lo.x < hi.x && lo.z < hi.z) {
      const bool spawner = own == ObjectKind::Lion;
      Color c = kindColor(own);
      c.w = spawner ? 0.35f : 1.0f;
      picture.rects.push_back({lo.x, lo.z, hi.x, hi.z, c, !spawner});
    }
  }
  if (own == ObjectKind::FinishLine) {
    // A chequered band across the track.
    const float x = t.position().x;
    // Ten cells of 0.52 m span the 5.2 m track in two rows of 0.6 m, one on either side of x.
    // Neighbours differ in the parity of i + j, which makes the chequer.
    for (int i = 0; i < 10; ++i) {
      const float z0 = -kTrackHalfWidth + i * (2.0f * kTrackHalfWidth / 10.0f);
      const float z1 = z0 + 2.0f * kTrackHalfWidth / 10.0f;
      for (int j = 0; j < 2; ++j) {
        const bool dark = (i + j) % 2 == 0;
        const Color c = dark ? Color(0.05f, 0.05f, 0.05f, 1.0f) : Color(1.0f);
        picture.rects.push_back({x + 0.6f - j * 0.6f, z0, x - j * 0.6f, z1, c, true});
      }
    }
  }
  for (const Transform* child : t.children()) collect(*child, kind, includeInactive, picture);
}

}  // namespace

Color kindColor(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Branch: return {0.85f, 0.2f, 0.15f, 1.0f};
    case ObjectKind::SnakeBranch: return {0.95f, 0.55f, 0.1f, 1.0f};
    case ObjectKind::Ivy: return {0.1f, 0.65f, 0.2f, 1.0f};
    case ObjectKind::Fruit: return {1.0f, 0.85f, 0.1f, 1.0f};
    case ObjectKind::Hive: return {0.55f, 0.25f, 0.8f, 1.0f};
    case ObjectKind::Cutter: return {0.45f, 0.5f, 0.58f, 1.0f};
    case ObjectKind::Bird: return {0.15f, 0.8f, 0.9f, 1.0f};
    case ObjectKind::Corridor: return {0.2f, 0.4f, 0.9f, 1.0f};
    case ObjectKind::Lion: return {0.75f, 0.5f, 0.2f, 1.0f};
    case ObjectKind::Wall: return {0.97f, 0.97f, 0.97f, 1.0f};
    default: return {1.0f, 1.0f, 1.0f, 1.0f};
  }
}

std::optional<TopDownImage> drawLevelPreview(Engine& engine, float pixelsPerMetre, std::string& error) {
  World& world = engine.world;
  const Player* giraffe = world.findFirstActive<Player>();
  if (!giraffe) {
    error = "the level has no giraffe (no active Player) to start the picture from";
    return std::nullopt;
  }
  Picture picture;
  for (const Transform* root : world.roots()) collect(*root, ObjectKind::None, false, picture);
  picture.reach(giraffe->transform().root().position().x);

  // The end level waits for the finish line; woken here, it lays its walls out in its first frame.
  EndLevelController* end = nullptr;
  for (const Transform* root : world.roots()) {
    if (!end) end = root->object().getComponentInChildren<EndLevelController>(true);
  }
  if (end) {
    // An object counts as active in the hierarchy when its parents are too, so the whole chain up
    // to the root is switched on.
    for (Transform* t = &end->transform(); t; t = t->parent()) t->object().setActive(true);
    engine.runFrame(1.0f / 60.0f);
    for (const ObjectRef& wall : end->SpawnedWalls()) {
      // A reference whose object is gone gives null and is skipped. Passing Wall as the inherited
      // kind colours plain child meshes as wall, and inactive pieces are drawn too.
      if (const SceneObject* w = wall.get()) collect(w->transform(), ObjectKind::Wall, true, picture);
    }
  }
  if (picture.minX > picture.maxX) picture.minX = picture.maxX = 0.0f;

  TopDownFrame frame;
  // The run goes towards lower x, so the start is the high end. With kinds from -200 to 0 the
  // frame goes from 8 to -208.
  frame.startX = picture.maxX + kMarginAlong;
  frame.endX = picture.minX - kMarginAlong;
  frame.halfWidth = kHalfWidth;
  frame.pixelsPerMetre = pixelsPerMetre;
  TopDownImage image(frame);
  image.fill(Color(0.35f, 0.45f, 0.3f, 1.0f));
  for (const DrawCommand& c : picture.meshes) {
    if (!c.gameplay) image.drawMesh(*c.mesh, c.part, c.model, c.color, kCeiling);
  }
  image.newLayer();
  for (const RectCommand& r : picture.rects) {
    if (!r.onTop) image.drawRect(r.x0, r.z0, r.x1, r.z1, r.color);
  }
  for (const DrawCommand& c : picture.meshes) {
    if (c.gameplay) image.drawMesh(*c.mesh, c.part, c.model, c.color, kCeiling);
  }
  for (const RectCommand& r : picture.rects) {
    if (r.onTop) image.drawRect(r.x0, r.z0, r.x1, r.z1, r.color);
  }
  return image;
}

int runPreview(const std::vector<std::string>& args) {
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "tallorder preview: %s\n", message.c_str());
    return 2;
  };
  std::string assets, scene, file, error;
  double scale = 5.0;
  OptionReader r(args);
  while (!r.done()) {
    const std::string& a = r.take();
    if (a == "--assets") {
      if (!r.value(a, assets, error)) return fail(error);
    } else if (a == "--scene") {
      if (!r.value(a, scene, error)) return fail(error);
    } else if (a == "--scale") {
      if (!r.number(a, 0.5, 50.0, "pixels per metre, from 0.5 to 50", scale, error)) return fail(error);
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      // The first word without a dash is the file; a second one falls through to the unknown
      // option message.
      file = a;
    } else {
      return fail("unknown option '" + a + "' (usage: tallorder preview --scene NAME FILE.png [--assets DIR] [--scale N])");
    }
  }
  if (scene.empty() || file.empty()) return fail("usage: tallorder preview --scene NAME FILE.png [--assets DIR] [--scale N]");
  if (assets.empty()) assets = findAssetsRoot();
  if (assets.empty()) return fail("no assets folder found (give one with --assets DIR)");

  EngineConfig config;
  config.assetsRoot = assets;  // no settings file: a picture changes nothing stored
  Engine engine(config);
  registerGameComponents(engine.registry);
  if (!engine.start(error)) return fail(error);
  const int index = resolveScene(engine.scenes, scene);
  if (index < 0) return fail("the build list has no scene '" + scene + "'");
  // Set up before the load so that the reasons logged for a refusal can go into the message.
  LogCapture capture;
  if (!engine.scenes.loadNow(index)) {
    std::string message = "scene '" + scene + "' (" + engine.scenes.scenePath(index) + ") was refused";
    for (const std::string& line : capture.lines()) message += "\n  " + line;
    return fail(message);
  }
  std::optional<TopDownImage> image = drawLevelPreview(engine, static_cast<float>(scale), error);
  if (!image) return fail(scene + ": " + error);
  if (!image->writePng(file, error)) return fail(error);
  return 0;
}

}  // namespace tall
