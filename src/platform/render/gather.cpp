#include "platform/render/render.h"

#include "platform/camera/camera.h"
#include "platform/core/scene_object.h"
#include "platform/fx/particle_emitter.h"
#include "platform/mesh/mesh_filter.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics_system.h"
#include "platform/render/gather_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace tall {

namespace {

// The sun of a scene without a DirectionalLight: steeply down, a little across the run.
const Quaternion kDefaultSunRotation = eulerToRotation({50.0f, -30.0f, 0.0f});

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

template <class T>
bool drawable(const T* c) {
  return c->enabled() && !c->pendingDestroy();
}

// The first of the scene's components of a kind that is switched on: the usual scene has one.
template <class T>
const T* firstEnabled(const std::vector<T*>& found) {
  if (found.empty() || found.front()->enabled()) return found.empty() ? nullptr : found.front();
  for (const T* c : found) {
    if (drawable(c)) return c;
  }
  return nullptr;
}

// The camera the frame is seen from, chosen as mainCamera() chooses.
const Camera* mainOf(const std::vector<Camera*>& cameras) {
  const Camera* first = nullptr;
  for (const Camera* c : cameras) {
    if (!drawable(c)) continue;
    if (c->isMain || c->object().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

// A distance to sort by: a transform gone to NaN sorts last instead of breaking the sort.
float sortable(float distance) {
  constexpr float kLast = std::numeric_limits<float>::infinity();
  return distance < kLast ? distance : kLast;
}

// Squashed flat on some axis (a pop-in tween starting from zero scale): nothing to see, and its
// normals could not be carried by the model matrix.
bool flattened(const Matrix4& model) { return std::fabs(glm::determinant(glm::mat3(model))) < 1e-12f; }

// Room for `n` and half as many again: a list grown here does not grow again on the next few
// pieces of content added.
template <class T>
void roomFor(std::vector<T>& list, size_t n) {
  n += n / 2 + 16;
  if (list.capacity() < n) list.reserve(2 * n);
}

// Meshes to the index of their facts: open addressing in one array, so that learning a new mesh
// allocates nothing while the table has room (it is given room whenever the lists are rebuilt).
class MeshIndex {
 public:
  uint32_t find(const Mesh* mesh) const {
    if (slots_.empty()) return kNone;
    for (size_t i = slotOf(mesh);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].first == mesh) return slots_[i].second;
      if (!slots_[i].first) return kNone;
    }
  }
  void insert(const Mesh* mesh, uint32_t index) {
    roomFor(count_ + 1);
    size_t i = slotOf(mesh);
    while (slots_[i].first) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {mesh, index};
    ++count_;
  }
  void clear() {
    std::fill(slots_.begin(), slots_.end(), std::pair<const Mesh*, uint32_t>{nullptr, kNone});
    count_ = 0;
  }
  // Keeps the table at most half full with `n` entries.
  void roomFor(size_t n) {
    if (2 * n <= slots_.size()) return;
    size_t size = 64;
    while (size < 4 * n) size *= 2;
    std::vector<std::pair<const Mesh*, uint32_t>> old = std::move(slots_);
    slots_.assign(size, {nullptr, kNone});
    count_ = 0;
    for (const auto& [mesh, index] : old) {
      if (mesh) insert(mesh, index);
    }
  }

 private:
  size_t slotOf(const Mesh* mesh) const {
    return (reinterpret_cast<uintptr_t>(mesh) >> 4) * 0x9e3779b97f4a7c15ull & (slots_.size() - 1);
  }
  std::vector<std::pair<const Mesh*, uint32_t>> slots_;
  size_t count_ = 0;
};

}  // namespace

// What stays from frame to frame. The lists of components are rebuilt only when the world's
// hierarchy revision moves (every pointer in them stays valid until then); what a mesh offers the
// frame (its bounds, its sub-meshes and the groups they draw in) is worked out once per mesh.
struct FrameGatherer::Cache {
  // One mesh as the frame needs it. The mesh is held so that its address cannot come back for
  // another mesh while these facts stand.
  struct MeshFacts {
    std::shared_ptr<const Mesh> mesh;
    Bounds box;
    SubMesh whole;  // what a mesh listing no sub-meshes draws: its whole index list on slot 0
    // The mesh's sub-meshes take the groups from here on, one each; a sub-mesh drawing the same
    // range as an earlier one draws in that one's group (one instanced call draws both).
    uint32_t groupBase = 0;
    std::span<const SubMesh> subMeshes() const {
      if (!mesh->subMeshes.empty()) return mesh->subMeshes;
      return mesh->indices.empty() ? std::span<const SubMesh>() : std::span<const SubMesh>(&whole, 1);
    }
    uint32_t group(uint32_t s) const {
      const std::span<const SubMesh> subs = subMeshes();
      uint32_t first = 0;
      while (subs[first].indexStart != subs[s].indexStart || subs[first].indexCount != subs[s].indexCount) ++first;
      return groupBase + first;
    }
  };
  struct MeshEntry {
    const MeshRenderer* renderer = nullptr;
    const MeshFilter* filter = nullptr;
    const Mesh* mesh = nullptr;  // the mesh `facts` describe
    uint32_t facts = kNone;
  };
  // One item of this frame before it is ordered.
  struct Pending {
    uint32_t source = 0;  // the mesh entry, or the tube
    uint32_t sub = 0;     // the sub-mesh (meshes only)
    uint32_t group = 0;
    bool tube = false;
    Color color{1.0f};
    Bounds box;
  };

  uint64_t revision = 0;
  bool built = false;
  std::vector<RenderSettings*> settings;
  std::vector<DirectionalLight*> lights;
  std::vector<Camera*> cameras;
  std::vector<MeshEntry> meshes;
  std::vector<TubeRenderer*> tubes;
  std::vector<BlobShadow*> shadows;
  std::vector<ParticleEmitter*> emitters;

  std::vector<MeshFacts> facts;
  MeshIndex factsOf;
  uint32_t meshGroups = 0;
  std::vector<uint32_t> factsScratch;

  // Per frame, kept for their storage.
  std::vector<Pending> opaque, transparent;
  std::vector<std::pair<float, uint32_t>> places;
  std::vector<uint64_t> groupFrame;  // the frame that last saw the group
  std::vector<uint32_t> groupSlot;
  std::vector<uint32_t> slotSize, slotNext, ordered;
  uint64_t frameNumber = 0;
  size_t mostItems = 0;
  size_t mostParticles = 0;
  render_detail::ShadowScratch shadowScratch;
  render_detail::BillboardScratch billboardScratch;

  uint32_t factsFor(const std::shared_ptr<const Mesh>& mesh) {
    if (const uint32_t known = factsOf.find(mesh.get()); known != kNone) return known;
    const auto index = uint32_t(facts.size());
    factsOf.insert(mesh.get(), index);
    MeshFacts& f = facts.emplace_back();
    f.mesh = mesh;
    f.box = bounds(*mesh);
    f.whole = SubMesh{0, uint32_t(mesh->indices.size()), 0};
    f.groupBase = meshGroups;
    meshGroups += uint32_t(f.subMeshes().size());
    return index;
  }

  // Facts no renderer uses any more are let go once they are many, meshes and groups numbered anew.
  void dropUnusedFacts() {
    std::vector<uint32_t>& newIndex = factsScratch;
    newIndex.assign(facts.size(), kNone);
    size_t used = 0;
    for (const MeshEntry& e : meshes) {
      if (e.facts != kNone && newIndex[e.facts] == kNone) newIndex[e.facts] = uint32_t(used++);
    }
    if (facts.size() <= 2 * used + 64) return;
    std::vector<MeshFacts> kept(used);
    for (size_t i = 0; i < facts.size(); ++i) {
      if (newIndex[i] != kNone) kept[newIndex[i]] = std::move(facts[i]);
    }
    facts = std::move(kept);
    factsOf.clear();
    meshGroups = 0;
    for (size_t i = 0; i < facts.size(); ++i) {
      factsOf.insert(facts[i].mesh.get(), uint32_t(i));
      facts[i].groupBase = meshGroups;
      meshGroups += uint32_t(facts[i].subMeshes().size());
    }
    for (MeshEntry& e : meshes) {
      if (e.facts != kNone) e.facts = newIndex[e.facts];
    }
  }

  // Room for what the lists can come to hold, so that no frame grows them until content is added
  // (a mesh cut in two, pieces spawned), and then with room to spare.
  void makeRoom() {
    size_t most = tubes.size();
    for (const MeshEntry& e : meshes) most += e.facts == kNone ? 1 : std::max<size_t>(facts[e.facts].subMeshes().size(), 1);
    for (auto* list : {&opaque, &transparent}) roomFor(*list, most);
    roomFor(places, most);
    roomFor(ordered, most);
    roomFor(slotSize, most);
    roomFor(slotNext, most);
    roomFor(facts, facts.size() + 64);
    roomFor(factsScratch, facts.capacity());
    roomFor(meshes, meshes.size());
    roomFor(tubes, tubes.size());
    roomFor(shadows, shadows.size());
    roomFor(emitters, emitters.size());
    roomFor(cameras, cameras.size());
    roomFor(settings, settings.size());
    roomFor(lights, lights.size());
    mostParticles = 0;
    for (const ParticleEmitter* e : emitters) mostParticles += size_t(std::max(e->maxParticles, 0));
    roomFor(billboardScratch.unsorted, mostParticles);
    roomFor(billboardScratch.order, mostParticles);
    roomFor(shadowScratch.own, 64);
    roomFor(shadowScratch.hits, 64);
    factsOf.roomFor(facts.capacity());
    const size_t groups = meshGroups + tubes.size() + 64;
    if (groupFrame.size() < groups) {
      groupFrame.resize(2 * groups, 0);
      groupSlot.resize(2 * groups, 0);
    }
    mostItems = most;
  }

  // One walk over the active objects in hierarchy order, filling every list as findAllActive
  // would (components being destroyed left out), into the lists' kept storage.
  template <class T>
  static void note(Component* c, std::vector<T*>& list) {
    if (T* t = dynamic_cast<T*>(c)) list.push_back(t);
  }
  void collect(const SceneObject& object) {
    if (!object.activeInHierarchy()) return;
    for (const auto& owned : object.components()) {
      Component* c = owned.get();
      if (c->pendingDestroy()) continue;
      note(c, settings);
      note(c, lights);
      note(c, cameras);
      note(c, tubes);
      note(c, shadows);
      note(c, emitters);
      if (auto* renderer = dynamic_cast<MeshRenderer*>(c)) {
        // A filter added later changes the revision.
        if (const MeshFilter* filter = object.getComponent<MeshFilter>()) {
          MeshEntry e;
          e.renderer = renderer;
          e.filter = filter;
          if (const std::shared_ptr<const Mesh>& mesh = filter->sharedMesh()) {
            e.mesh = mesh.get();
            e.facts = factsFor(mesh);
          }
          meshes.push_back(e);
        }
      }
    }
    for (const Transform* child : object.transform().children()) collect(child->object());
  }

  void rebuild(const World& world) {
    settings.clear();
    lights.clear();
    cameras.clear();
    tubes.clear();
    shadows.clear();
    emitters.clear();
    meshes.clear();
    for (const Transform* root : world.roots()) collect(root->object());
    dropUnusedFacts();
    makeRoom();
    revision = world.hierarchyRevision();
    built = true;
  }

  void gatherMeshes(RenderFrame& frame) {
    for (uint32_t index = 0; index < meshes.size(); ++index) {
      MeshEntry& e = meshes[index];
      if (!drawable(e.renderer)) continue;
      const std::shared_ptr<const Mesh>& mesh = e.filter->sharedMesh();
      if (!mesh) continue;
      if (mesh.get() != e.mesh) {  // code set another mesh
        e.mesh = mesh.get();
        e.facts = factsFor(mesh);
        makeRoom();
      }
      const Matrix4& model = e.renderer->transform().localToWorldMatrix();
      if (flattened(model)) continue;
      const MeshFacts& f = facts[e.facts];
      const std::span<const SubMesh> subs = f.subMeshes();
      const Bounds box = transformBounds(f.box, model);
      if (!boxInView(frame.camera, box)) {
        frame.culledItems += static_cast<int>(subs.size());
        continue;
      }
      for (uint32_t s = 0; s < subs.size(); ++s) {
        const SubMesh& sub = subs[s];
        if (sub.indexCount == 0 || uint64_t(sub.indexStart) + sub.indexCount > mesh->indices.size()) continue;
        const Material* material = e.renderer->material(sub.materialSlot);
        Pending p;
        p.source = index;
        p.sub = s;
        p.group = f.group(s);
        p.color = material ? material->mainColor : Material{}.mainColor;
        p.box = box;
        (p.color.w < 1.0f ? transparent : opaque).push_back(p);
      }
    }
  }

  void gatherTubes(RenderFrame& frame) {
    for (uint32_t index = 0; index < tubes.size(); ++index) {
      TubeRenderer* tube = tubes[index];
      if (!drawable(tube)) continue;
      const Mesh* mesh = tube->mesh().get();
      if (!mesh) continue;
      const Bounds box = bounds(*mesh);  // built in world space
      if (!boxInView(frame.camera, box)) {
        ++frame.culledItems;
        continue;
      }
      Pending p;
      p.source = index;
      p.tube = true;
      p.group = meshGroups + index;  // a tube never draws with another
      p.color = tube->color;
      p.box = box;
      (p.color.w < 1.0f ? transparent : opaque).push_back(p);
    }
  }

  void emit(const Pending& p, RenderFrame& frame) {
    DrawItem& item = frame.items.emplace_back();
    if (p.tube) {
      TubeRenderer* tube = tubes[p.source];
      item.keepAlive = tube->mesh();
      item.mesh = item.keepAlive.get();
      item.key = MeshKey{tube, tube->meshRevision()};
      item.dynamic = true;
      item.indexCount = static_cast<uint32_t>(item.mesh->indices.size());
    } else {
      const MeshEntry& e = meshes[p.source];
      const MeshFacts& f = facts[e.facts];
      const SubMesh& sub = f.subMeshes()[p.sub];
      item.keepAlive = f.mesh;
      item.mesh = f.mesh.get();
      item.key = MeshKey{item.mesh, 0};
      item.model = e.renderer->transform().localToWorldMatrix();
      item.indexStart = sub.indexStart;
      item.indexCount = sub.indexCount;
    }
    item.color = p.color;
    item.worldBounds = p.box;
  }

  // The opaque items near to far, so that depth testing rejects the pixels of what lies behind
  // before they are shaded, then gathered into groups one instanced call draws, each group at the
  // place of its nearest item. An item goes by how far from the camera its bounds can reach at
  // most: a long ground box comes after everything standing on it. Depth testing makes this order
  // invisible apart from exact ties, which keep hierarchy order (the index breaks them, so a
  // plain sort does the work of a stable one without its buffer).
  void emitOpaque(Vector3 eye, RenderFrame& frame) {
    places.clear();
    for (uint32_t i = 0; i < opaque.size(); ++i) {
      const Bounds& b = opaque[i].box;
      places.emplace_back(sortable(glm::length(b.center() - eye) + 0.5f * glm::length(b.size())), i);
    }
    std::sort(places.begin(), places.end());

    ++frameNumber;
    const size_t groups = meshGroups + tubes.size();
    if (groupFrame.size() < groups) {
      groupFrame.resize(2 * groups, 0);
      groupSlot.resize(2 * groups, 0);
    }
    slotSize.clear();
    for (const auto& [reach, i] : places) {
      const uint32_t g = opaque[i].group;
      if (groupFrame[g] != frameNumber) {
        groupFrame[g] = frameNumber;
        groupSlot[g] = uint32_t(slotSize.size());
        slotSize.push_back(0);
      }
      ++slotSize[groupSlot[g]];
    }
    slotNext.assign(slotSize.size(), 0);
    for (size_t s = 1; s < slotSize.size(); ++s) slotNext[s] = slotNext[s - 1] + slotSize[s - 1];
    ordered.resize(places.size());
    for (const auto& [reach, i] : places) ordered[slotNext[groupSlot[opaque[i].group]]++] = i;
    for (uint32_t i : ordered) emit(opaque[i], frame);
  }

  // Blending needs the far ones first; equal distances keep hierarchy order.
  void emitTransparent(Vector3 eye, RenderFrame& frame) {
    places.clear();
    for (uint32_t i = 0; i < transparent.size(); ++i) {
      const Vector3 d = transparent[i].box.center() - eye;
      places.emplace_back(-sortable(glm::dot(d, d)), i);
    }
    std::sort(places.begin(), places.end());
    for (const auto& [distance, i] : places) emit(transparent[i], frame);
  }
};

FrameGatherer::FrameGatherer() : cache_(std::make_unique<Cache>()) {}
FrameGatherer::~FrameGatherer() = default;

void FrameGatherer::gather(const World& world, Vector2 screenSize, RenderFrame& frame) {
  Cache& c = *cache_;
  if (!c.built || c.revision != world.hierarchyRevision()) c.rebuild(world);

  // Emptied, their storage kept; the items let go of the meshes they held (a tube rebuilds in place).
  frame.items.clear();
  frame.shadows.clear();
  frame.billboards.clear();
  roomFor(frame.items, c.mostItems);
  roomFor(frame.shadows, c.shadows.size());
  roomFor(frame.billboards, c.mostParticles);
  frame.opaqueCount = 0;
  frame.culledItems = 0;
  frame.screenSize = screenSize;

  // A component's defaults, made once: every component made carries a life token from the heap.
  static const RenderSettings defaultSettings;
  const RenderSettings* found = firstEnabled(c.settings);
  const RenderSettings& settings = found ? *found : defaultSettings;
  frame.clearColor = settings.clearColor;
  frame.fog = FrameFog{settings.fog, settings.fogColor, settings.fogStart, settings.fogEnd};

  static const DirectionalLight defaults;
  const DirectionalLight* light = firstEnabled(c.lights);
  if (!light) light = &defaults;
  Vector3 direction = light == &defaults ? kDefaultSunRotation * axis::kForward : light->transform().forward();
  direction = normalizedOrZero(direction);
  if (direction == Vector3(0.0f)) direction = kDefaultSunRotation * axis::kForward;
  frame.light = FrameLight{direction, light->color, light->intensity, light->ambientColor};

  frame.camera = render_detail::viewOfCamera(mainOf(c.cameras), screenSize);
  if (!frame.camera.valid) return;

  c.opaque.clear();
  c.transparent.clear();
  c.gatherMeshes(frame);
  c.gatherTubes(frame);
  c.emitOpaque(frame.camera.position, frame);
  frame.opaqueCount = frame.items.size();
  c.emitTransparent(frame.camera.position, frame);

  render_detail::gatherShadows(PhysicsSystem::find(world), c.shadows, c.shadowScratch, frame);
  render_detail::gatherBillboards(c.emitters, c.billboardScratch, frame);
}

RenderFrame gatherFrame(const World& world, Vector2 screenSize) {
  FrameGatherer gatherer;
  RenderFrame frame;
  gatherer.gather(world, screenSize, frame);
  return frame;
}

namespace {

struct RunKey {
  MeshKey key;
  const Mesh* mesh = nullptr;
  uint32_t indexStart = 0;
  uint32_t indexCount = 0;
  friend bool operator==(const RunKey&, const RunKey&) = default;
};

RunKey runKey(const DrawItem& item) { return {item.key, item.mesh, item.indexStart, item.indexCount}; }

}  // namespace

bool drawnTogether(const DrawItem& a, const DrawItem& b) { return runKey(a) == runKey(b); }

size_t drawRunEnd(const RenderFrame& frame, size_t begin) {
  const size_t opaque = std::min(frame.opaqueCount, frame.items.size());
  const size_t end = begin < opaque ? opaque : frame.items.size();
  if (begin >= end) return end;
  size_t i = begin + 1;
  while (i < end && drawnTogether(frame.items[begin], frame.items[i])) ++i;
  return i;
}

}  // namespace tall
