/*
 * Checks the order in which a world runs its components' hooks as objects are created, switched on
 * and off, destroyed and cleared, and what lookups and handles find afterwards. A recording
 * component appends the object's name and the hook to a log, which the lifecycle tests compare as
 * a whole, so an extra hook fails them as much as a missing one. Objects from createObject() wait
 * for bringToLife(); those from spawnObject() are live at once, so adding a component creates and
 * enables it on the spot.
 */
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

// Records every hook with the object's name, so a test can read the order back.
struct Recorder : Component {
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  void onCreate() override { add("create"); }
  void onEnable() override { add("enable"); }
  void onFirstFrame() override { add("first"); }
  void onTick() override { add("tick"); }
  void onLateTick() override { add("late"); }
  void onDisable() override { add("disable"); }
  void onDestroy() override { add("destroy"); }
  // Reads the name through the object even in onDestroy, so the object must still exist when that
  // hook runs.
  void add(const char* what) { log_->push_back(object().name() + ":" + what); }
  std::vector<std::string>* log_;
};

// One whole frame. First frames come before ticks so that a component is never ticked unprepared,
// and destroys come last, once the ticks are over.
void frame(World& w) {
  w.runFirstFrames();
  w.tick();
  w.lateTick();
  w.flushDestroyed();
}

TEST(Lifecycle, SceneCreatesEverythingBeforeAnythingBecomesActive) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.createObject("a");
  a.addComponent<Recorder>(&log);
  SceneObject& b = w.createObject("b", &a.transform());
  b.addComponent<Recorder>(&log);
  EXPECT_TRUE(log.empty()) << "hooks must wait until the tree is brought to life";
  w.bringToLife(a);
  // Every create comes before the first enable, so an onEnable can rely on the whole tree having
  // been created.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "b:create", "a:enable", "b:enable"}));
  log.clear();
  frame(w);
  EXPECT_EQ(log, (std::vector<std::string>{"a:first", "b:first", "a:tick", "b:tick", "a:late", "b:late"}));
}

TEST(Lifecycle, ActivatingRunsPendingHooksBeforeReturning) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& root = w.createObject("root");
  SceneObject& area = w.createObject("area", &root.transform());
  // Switched off before the tree comes to life, so its component is not even created, unlike a
  // disabled component on an active object.
  area.setActive(false);
  area.addComponent<Recorder>(&log);
  w.bringToLife(root);
  frame(w);
  EXPECT_TRUE(log.empty());
  area.setActive(true);
  // Both hooks ran inside setActive(), with no frame in between; only the first frame waits for
  // the next one.
  EXPECT_EQ(log, (std::vector<std::string>{"area:create", "area:enable"}));
  log.clear();
  frame(w);
  EXPECT_EQ(log, (std::vector<std::string>{"area:first", "area:tick", "area:late"}));
}

TEST(Lifecycle, DeactivationDisablesAndReactivationDoesNotCreateAgain) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.spawnObject("a");
  SceneObject& child = w.spawnObject("c", &a.transform());
  child.addComponent<Recorder>(&log);
  frame(w);
  log.clear();
  a.setActive(false);
  // The parent's switch reaches the child through the hierarchy and leaves the child's own flag
  // alone, which is why the child comes back with the parent.
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  frame(w);
  a.setActive(true);
  frame(w);
  // No second "create" or "first": both happened before the log was cleared. The frame spent
  // inactive adds nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"c:disable", "c:enable", "c:tick", "c:late"}));
}

TEST(Lifecycle, DisabledComponentIsCreatedButNotActive) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.createObject("a");
  auto& r = a.addComponent<Recorder>(&log);
  r.setEnabled(false);
  w.bringToLife(a);
  frame(w);
  // Creation needs only an active object; enabling, the first frame and the ticks also need the
  // component's own flag.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create"}));
  r.setEnabled(true);
  frame(w);
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:first", "a:tick", "a:late"}));
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.spawnObject("a");
  a.addComponent<Recorder>(&log);
  SceneObject& c = w.spawnObject("c", &a.transform());
  c.addComponent<Recorder>(&log);
  frame(w);
  log.clear();
  // Handles are needed here because the references `a` and `c` dangle once the frame has freed the
  // objects.
  Handle<SceneObject> ha(&a), hc(&c);
  w.destroy(a);
  EXPECT_TRUE(ha.alive()) << "still there until the frame ends";
  EXPECT_TRUE(a.pendingDestroy());
  EXPECT_TRUE(c.pendingDestroy());
  frame(w);
  EXPECT_FALSE(ha.alive());
  EXPECT_FALSE(hc.alive());
  EXPECT_EQ(w.objectCount(), 0u);
  // There is no tick in the log: objects waiting to be destroyed are not visited, though they
  // exist until the flush. The whole subtree is disabled before any of it is destroyed.
  EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "c:disable", "a:destroy", "c:destroy"}));
}

TEST(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.spawnObject("a");
  auto& r = a.addComponent<Recorder>(&log);
  Handle<Component> h(&r);
  w.destroy(r);
  EXPECT_EQ(a.getComponent<Recorder>(), nullptr) << "a component on its way out is not found";
  frame(w);
  EXPECT_FALSE(h.alive());
  EXPECT_TRUE(a.components().empty());
  // No "first" either, as the component was destroyed before any frame ran.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:disable", "a:destroy"}));
}

struct DestroyOwnObjectOnCreate : Component {
  void onCreate() override { world().destroy(object()); }
};

// The failure message below reads log.front(), which is safe to write because it is evaluated only
// when the check fails, when the log has an entry.
TEST(Lifecycle, ObjectDestroyedDuringCreationNeverBecomesActive) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.createObject("a");
  a.addComponent<DestroyOwnObjectOnCreate>();
  a.addComponent<Recorder>(&log);
  w.bringToLife(a);
  frame(w);
  // The recorder comes after the destroying component: it is never created, so it gets no hooks.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(w.objectCount(), 0u);
}

struct Spawner : Component {
  // Must be set before the first tick; the test does so right after adding the component.
  std::vector<std::string>* log;
  void onTick() override {
    if (done) return;
    // Without this the second frame would spawn again and add another create and enable to the
    // log.
    done = true;
    SceneObject& o = world().spawnObject("spawned");
    o.addComponent<Recorder>(log);
  }
  bool done = false;
};

TEST(Lifecycle, ObjectCreatedDuringTicksGetsItsFirstFrameBeforeItsFirstTick) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  SceneObject& a = w.spawnObject("a");
  a.addComponent<Spawner>().log = &log;
  frame(w);
  // The object appeared after this frame's first-frame step, so it gets neither a tick nor a late
  // tick until the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"spawned:create", "spawned:enable"}));
  log.clear();
  frame(w);
  EXPECT_EQ(log, (std::vector<std::string>{"spawned:first", "spawned:tick", "spawned:late"}));
}

TEST(Lifecycle, ClearRunsDisableForAllBeforeDestroy) {
  std::vector<std::string> log;  // outlives the world, whose teardown still logs
  World w;
  for (const char* n : {"a", "b"}) w.spawnObject(n).addComponent<Recorder>(&log);
  log.clear();
  w.clear();
  // clear() does its destroys itself, without waiting for a flush. Disabling all first means no
  // onDisable runs after a peer's onDestroy.
  EXPECT_EQ(log, (std::vector<std::string>{"a:disable", "b:disable", "a:destroy", "b:destroy"}));
}

struct Base : Component {};
struct Derived : Base {};
struct Other : Component {};

TEST(Lookup, ComponentsAreFoundByTypeAndBaseInHierarchyOrder) {
  World w;
  SceneObject& root = w.createObject("root");
  SceneObject& a = w.createObject("a", &root.transform());
  SceneObject& a1 = w.createObject("a1", &a.transform());
  SceneObject& b = w.createObject("b", &root.transform());
  auto& d1 = a1.addComponent<Derived>();
  auto& d2 = b.addComponent<Derived>();
  auto& o = root.addComponent<Other>();
  w.bringToLife(root);

  EXPECT_EQ(root.getComponent<Other>(), &o);
  // getComponent() looks at the object alone; the components derived from Base sit on its
  // descendants.
  EXPECT_EQ(root.getComponent<Base>(), nullptr);
  // The search goes depth first: a1, under the first child, comes before b although it lies
  // deeper.
  EXPECT_EQ(root.getComponentInChildren<Base>(), &d1);
  EXPECT_EQ(a1.getComponentInParent<Other>(), &o);
  EXPECT_EQ(root.getComponentsInChildren<Base>(), (std::vector<Base*>{&d1, &d2}));
  // Hides d1 along with its inactive parent; passing true to the lookup below brings inactive
  // objects back in.
  a.setActive(false);
  EXPECT_EQ(root.getComponentInChildren<Base>(), &d2);
  EXPECT_EQ(root.getComponentInChildren<Base>(true), &d1);
  EXPECT_EQ(w.findFirstActive<Derived>(), &d2);
  EXPECT_EQ(w.findAllActive<Derived>(), (std::vector<Derived*>{&d2}));
}

TEST(Lookup, TagsAndPaths) {
  World w;
  SceneObject& root = w.spawnObject("Level");
  // Comes before Line2 and gets the same tag, so finding Line2 shows that inactive objects are
  // skipped.
  SceneObject& hidden = w.spawnObject("Line", &root.transform());
  hidden.setTag("FinishLine");
  hidden.setActive(false);
  SceneObject& line = w.spawnObject("Line2", &root.transform());
  line.setTag("FinishLine");
  EXPECT_EQ(w.findWithTag("FinishLine"), &line);
  EXPECT_EQ(w.findWithTag("Nope"), nullptr);
  EXPECT_EQ(w.find("Level/Line2"), &line);
  EXPECT_EQ(w.find("Level/Missing"), nullptr);
  EXPECT_EQ(line.transform().path(), "Level/Line2");
}

TEST(Handles, AnswerWhetherTheTargetStillExists) {
  World w;
  Handle<SceneObject> h;
  EXPECT_FALSE(h);
  {
    SceneObject& o = w.spawnObject("o");
    h = &o;
    EXPECT_TRUE(h);
    EXPECT_EQ(h->name(), "o");
    w.destroy(o);
  }
  // Leaving the block above ended only the reference. The world owns the object, and this flush is
  // what frees it and empties the handle.
  w.flushDestroyed();
  EXPECT_FALSE(h);
  EXPECT_EQ(h.get(), nullptr);
  EXPECT_TRUE(h == Handle<SceneObject>());
}

}  // namespace
}  // namespace tall

namespace tall {
namespace {

TEST(Lifecycle, SeveralRootsBroughtToLifeTogetherAreAllCreatedFirst) {
  std::vector<std::string> log;
  World w;
  SceneObject& a = w.createObject("a");
  a.addComponent<Recorder>(&log);
  SceneObject& b = w.createObject("b");
  b.addComponent<Recorder>(&log);
  SceneObject& off = w.createObject("off");
  off.setActive(false);
  off.addComponent<Recorder>(&log);
  // Bringing them to life one by one would log a:create, a:enable, b:create, b:enable. An inactive
  // root may be in the list and gets no hooks.
  w.bringToLife(std::vector<SceneObject*>{&a, &b, &off});
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "b:create", "a:enable", "b:enable"}));
}

}  // namespace
}  // namespace tall
