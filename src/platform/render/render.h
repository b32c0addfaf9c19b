// What the 3D world looks like from the main camera this frame, as plain data any backend draws:
// the components that shape a picture (light, fog, shadows, the neck's tube) and the frame gatherer.
#pragma once

#include "platform/canvas/rect_transform.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/mesh/mesh.h"
#include "platform/scene/registry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tall {

// ---- Components (scene fields named as the members) ----

// Sun light along the object's forward axis, with an ambient fill so unlit sides are never black.
// A scene without one is lit by a default sun shining steeply down.
class DirectionalLight : public Component {
 public:
  TALL_COMPONENT(DirectionalLight)
  Color color{1.0f, 0.97f, 0.9f, 1.0f};
  float intensity = 1.0f;
  Color ambientColor{0.45f, 0.5f, 0.6f, 1.0f};
  static void declareFields(FieldList<DirectionalLight>& f);
};

// One per scene: the sky colour behind everything and linear fog towards it.
class RenderSettings : public Component {
 public:
  TALL_COMPONENT(RenderSettings)
  Color clearColor{0.55f, 0.8f, 0.95f, 1.0f};
  bool fog = true;
  Color fogColor{0.55f, 0.8f, 0.95f, 1.0f};
  float fogStart = 30.0f;
  float fogEnd = 90.0f;
  static void declareFields(FieldList<RenderSettings>& f);
};

// A soft dark disc on the ground straight below the object: the cheap shadow of a moving thing.
// The ground is the first solid collider below the object (triggers and the object's own colliders,
// on it or below it, do not count) in the physics world as the last physics step left it; with no
// physics system or no collider below, there is no shadow. The disc fades out as the ground gets
// farther below, and grows with the object's horizontal scale.
class BlobShadow : public Component {
 public:
  TALL_COMPONENT(BlobShadow)
  float radius = 0.5f;
  float opacity = 0.35f;
  float maxDistance = 20.0f;  // no shadow when the ground is farther below than this
  static void declareFields(FieldList<BlobShadow>& f);
};

// A tube drawn through a line of points each frame: the particles of a ParticleRope on the same
// object when there is one (the neck), otherwise the points code has set. Points are world space.
class TubeRenderer : public Component {
 public:
  TALL_COMPONENT(TubeRenderer)
  float radius = 0.12f;
  Color color{1.0f};
  int sides = 8;
  static void declareFields(FieldList<TubeRenderer>& f);

  // The points drawn when the object has no laid-out ParticleRope.
  void setPoints(std::vector<Vector3> points) { points_ = std::move(points); }
  const std::vector<Vector3>& points() const { return points_; }
  // The points drawn now: the rope's particles, start pin first, or else points().
  std::span<const Vector3> currentPoints() const;
  // The tube through currentPoints(), rebuilt only when they, the radius or the sides changed, in
  // place when nothing else holds the last one (a frame lets go of its tubes before the next is
  // gathered), so that a neck moving every frame allocates nothing once its buffers have grown. Null for fewer than two distinct points, a radius that is not positive, or more sides than a
  // primitive may have (logged once, naming the object and the field).
  std::shared_ptr<const Mesh> mesh();
  // Changes with every rebuild and is never shared by two tubes, so a GPU cache keyed by the
  // component and this number re-uploads exactly when the tube changed.
  uint64_t meshRevision() const { return revision_; }

 private:
  std::vector<Vector3> points_;
  std::vector<Vector3> builtPoints_;
  float builtRadius_ = 0.0f;
  int builtSides_ = 0;
  bool built_ = false;
  bool reported_ = false;
  bool drawn_ = false;  // the last build left a mesh to draw
  std::shared_ptr<Mesh> mesh_;
  TubeScratch scratch_;
  uint64_t revision_ = 0;
};

// Registers DirectionalLight, RenderSettings, BlobShadow and TubeRenderer.
void registerRenderComponents(ComponentRegistry& registry);
// Registers every component of the modules above the engine aggregate (camera, canvas, fx and
// render), so a game registers the engine's presentation in one call.
void registerPresentationComponents(ComponentRegistry& registry);

// ---- The camera ----

// What the camera sees. The matrices map our left-handed world into GL's right-handed clip space
// (x right, y up, depth -1 near to +1 far); makeCameraView is the one place that converts.
struct CameraView {
  Matrix4 view{1.0f};
  Matrix4 projection{1.0f};
  Matrix4 viewProjection{1.0f};
  Vector3 position{0.0f};
  // The camera's axes in the world: billboards face it, transparent items sort along forward.
  Vector3 right = axis::kRight;
  Vector3 up = axis::kUp;
  Vector3 forward = axis::kForward;
  float nearClip = 0.1f;
  float farClip = 500.0f;
  // False without a camera, for a screen with no area, or for unusable camera values (a field of
  // view outside (0, 180) degrees, a near clip that is not positive, a far clip not beyond it).
  bool valid = false;
};

// A perspective view from a camera standing at `position` turned by `rotation` (looking along its
// forward axis), with a vertical field of view in degrees and width / height `aspect`.
CameraView makeCameraView(Vector3 position, Quaternion rotation, float fieldOfViewDegrees, float nearClip,
                          float farClip, float aspect);
// The view of mainCamera(world) on a screen of `screenSize` pixels; invalid when there is none.
CameraView mainCameraView(const World& world, Vector2 screenSize);
// The pixel a world point lands on: origin bottom-left, y up, (0, 0) to screenSize across the
// screen (beyond it for points in front of the camera but outside its view). False for a point
// level with or behind the camera, and for an invalid view.
bool worldToScreen(const CameraView& camera, Vector3 world, Vector2 screenSize, Vector2& pixel);
// Where an object and everything under it is drawn: the screen bounds (pixels, origin bottom-left)
// of the world boxes of its enabled mesh and tube renderers. False when it draws nothing, or when a
// part of it is level with or behind the camera (no bounds on the screen then).
bool screenBoundsOf(const CameraView& camera, const SceneObject& root, Vector2 screenSize, ScreenRect& out);
// Whether any part of the world-space box can be inside the view (an invalid view sees nothing).
bool boxInView(const CameraView& camera, const Bounds& worldBox);
// The world box around `localBox` carried by `model`.
Bounds transformBounds(const Bounds& localBox, const Matrix4& model);

// Front faces (mesh.h's winding) land clockwise on the screen in pixels with y up: what we draw is
// our world as seen, not its mirror image. A GL backend therefore sets glFrontFace(GL_CW).
inline constexpr bool kFrontFacesClockwiseOnScreen = true;

// ---- The gathered frame ----

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
};

// Identifies a mesh's GPU copy: `id` is the Mesh for meshes that never change and the
// TubeRenderer for tubes; `revision` changes whenever the mesh behind the same id does.
struct MeshKey {
  const void* id = nullptr;
  uint64_t revision = 0;
  friend bool operator==(const MeshKey&, const MeshKey&) = default;
};

// One sub-mesh of one object, drawn in one colour.
struct DrawItem {
  const Mesh* mesh = nullptr;
  std::shared_ptr<const Mesh> keepAlive;  // holds `mesh` for as long as the frame lives
  MeshKey key;
  bool dynamic = false;  // rebuilt most frames (tubes): a backend streams it instead of keeping it
  Matrix4 model{1.0f};
  Color color{1.0f};
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  Bounds worldBounds;  // of the whole mesh, for culling and sorting
};

struct FrameLight {
  Vector3 direction{0.0f, -1.0f, 0.0f};  // where the light travels to (unit length)
  Color color{1.0f};
  float intensity = 1.0f;
  Color ambientColor{0.45f, 0.5f, 0.6f, 1.0f};
};

struct FrameFog {
  bool enabled = false;
  Color color{1.0f};
  float start = 30.0f;  // distances from the camera
  float end = 90.0f;
};

// A blob shadow as drawn: a disc lying on the ground.
struct ShadowDisc {
  Vector3 center{0.0f};  // on the ground
  Vector3 normal{0.0f, 1.0f, 0.0f};  // the ground's, out of it
  float radius = 0.5f;
  float opacity = 0.35f;  // at the disc's middle, already faded with the height above the ground
};

// One particle as drawn: a square facing the camera.
struct Billboard {
  Vector3 position{0.0f};
  float size = 0.1f;  // edge length in metres
  Color color{1.0f};
};

struct RenderFrame {
  Vector2 screenSize{0.0f};
  CameraView camera;
  Color clearColor{0.55f, 0.8f, 0.95f, 1.0f};
  FrameLight light;
  FrameFog fog;
  // The opaque items, then the transparent ones (alpha below 1) back to front. The opaque ones go
  // near to far by how far from the camera their bounds reach, so depth testing spares the pixels
  // hidden behind them; items with the same mesh and index range stand together (drawn as instances
  // of one call), each group at the place of its nearest item. Equal reaches keep hierarchy order.
  std::vector<DrawItem> items;
  size_t opaqueCount = 0;
  std::vector<ShadowDisc> shadows;
  std::vector<Billboard> billboards;  // back to front
  int culledItems = 0;  // left out because their bounds lie outside the view
};

// Everything visible from the main camera: one item per sub-mesh of each active object with an
// enabled MeshRenderer and a MeshFilter holding a mesh, in that renderer's slot colour; a tube per
// enabled TubeRenderer; the shadows of enabled BlobShadows; the particles of enabled emitters.
// Without a camera (or with an invalid view) only the clear colour, light and fog are filled in.
// Objects whose scale flattens them to nothing, and sub-meshes reaching past the mesh's indices,
// are left out.
RenderFrame gatherFrame(const World& world, Vector2 screenSize);

// Gathers frame after frame into one RenderFrame, the same picture gatherFrame makes, rebuilding
// nothing that did not change: the lists of lights, cameras, renderers, tubes, shadows and emitters
// are walked from the hierarchy only when World::hierarchyRevision moves, each mesh's bounds and
// sub-meshes are worked out once, transforms, colours and meshes are read in place, and the frame's
// storage is kept, so that a frame of a settled scene allocates nothing. One gatherer serves one
// world at a time (another world, or a revision it has not seen, rebuilds its lists).
class FrameGatherer {
 public:
  FrameGatherer();
  ~FrameGatherer();
  FrameGatherer(const FrameGatherer&) = delete;
  FrameGatherer& operator=(const FrameGatherer&) = delete;

  // Replaces `frame` with what the world shows now, reusing its storage. The items of the last
  // frame let go of their meshes here, so that a tube can be rebuilt in place.
  void gather(const World& world, Vector2 screenSize, RenderFrame& frame);

 private:
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

// Whether two items draw the same index range of the same mesh, so one instanced call draws both.
bool drawnTogether(const DrawItem& a, const DrawItem& b);
// The end of the run of items from `begin` that one instanced call draws: the neighbours drawn
// together with items[begin], never crossing from the opaque items into the transparent ones (an
// instanced call draws its instances in order, so a run keeps the back-to-front order too).
// Returns items.size() for a `begin` at or past the end.
size_t drawRunEnd(const RenderFrame& frame, size_t begin);

// The renderer of the headless host: gathers every frame as a GPU backend would and counts what it
// would draw (one call per run of items, one for all shadows, one for all particles), drawing nothing.
struct NullRenderer {
  // Counts `frame` as drawn.
  void draw(const RenderFrame& frame);
  // Gathers the world's frame, counts it, and keeps it as lastFrame.
  const RenderFrame& render(const World& world, Vector2 screenSize);
  // The counts of the last frame drawn.
  const RenderStats& stats() const { return stats_; }

  uint64_t frameCount = 0;
  RenderFrame lastFrame;

 private:
  RenderStats stats_;
  FrameGatherer gatherer_;
};

}  // namespace tall
