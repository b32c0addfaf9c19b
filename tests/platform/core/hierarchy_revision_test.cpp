// The world's hierarchy revision: a component lookup kept from an earlier frame is trusted while
// the revision stays the same, so every change that alters what a lookup finds, or its order, must
// change it; and a frame that only moves things and ticks must not, or nothing could be kept.
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tall {
namespace {

struct Marker : Component {};
struct Mover : Component {
  void onTick() override { transform().setLocalPosition(transform().localPosition() + Vector3(1.0f, 0.0f, 0.0f)); }
};

// Two roots; the first has two children, each with a marker; the second root has one marker and
// a child that starts inactive.
struct Fixture {
  World w;
  SceneObject& a = w.createObject("a");
  SceneObject& a1 = w.createObject("a1", &a.transform());
  SceneObject& a2 = w.createObject("a2", &a.transform());
  SceneObject& b = w.createObject("b");
  SceneObject& b1 = w.createObject("b1", &b.transform());
  Marker* m1 = &a1.addComponent<Marker>();
  Marker* m2 = &a2.addComponent<Marker>();
  Marker* mb = &b.addComponent<Marker>();
  Fixture() {
    b1.addComponent<Marker>();
    b1.setActive(false);
    a.addComponent<Mover>();
    w.bringToLife({&a, &b});
    frame();
  }
  void frame() {
    w.runFirstFrames();
    w.tick();
    w.lateTick();
    w.flushDestroyed();
  }
  // What a cached lookup would hold: the active, enabled markers in hierarchy order.
  std::vector<const Component*> lookup() const {
    std::vector<const Component*> out;
    for (Marker* m : w.findAllActive<Marker>()) {
      if (m->isActiveAndEnabled()) out.push_back(m);
    }
    return out;
  }
};

TEST(HierarchyRevision, EveryChangeToWhatALookupFindsChangesIt) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    const char* rootsChanged;  // of "a" and "b", those whose subtree the change is in
  };
  const std::vector<Case> cases = {
      {"object deactivated", [](Fixture& f) { f.a2.setActive(false); }, "a"},
      {"object activated", [](Fixture& f) { f.b1.setActive(true); }, "b"},
      {"component disabled", [](Fixture& f) { f.m1->setEnabled(false); }, "a"},
      {"component added", [](Fixture& f) { f.a.addComponent<Marker>(); }, "a"},
      {"object spawned", [](Fixture& f) { f.w.spawnObject("c", &f.a.transform()).addComponent<Marker>(); }, "a"},
      {"component destroyed", [](Fixture& f) { f.w.destroy(*f.mb); }, "b"},
      {"object destroyed", [](Fixture& f) { f.w.destroy(f.a1); }, "a"},
      {"siblings reordered", [](Fixture& f) { f.a2.transform().setAsFirstSibling(); }, "a"},
      {"roots reordered", [](Fixture& f) { f.b.transform().setAsFirstSibling(); }, "b"},
      {"moved under another parent", [](Fixture& f) { f.a1.transform().setParent(&f.b.transform()); }, "ab"},
      {"made a root", [](Fixture& f) { f.a1.transform().setParent(nullptr); }, "a"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const uint64_t before = f.w.hierarchyRevision();
    const uint64_t beforeA = f.w.rootVersion(f.a.transform()), beforeB = f.w.rootVersion(f.b.transform());
    const std::vector<const Component*> found = f.lookup();
    c.change(f);
    // A lookup kept under one root is trusted while that root's version holds.
    const std::string changed = c.rootsChanged;
    EXPECT_EQ(f.w.rootVersion(f.a.transform()) != beforeA, changed.find('a') != std::string::npos) << c.name << ", root a";
    EXPECT_EQ(f.w.rootVersion(f.b.transform()) != beforeB, changed.find('b') != std::string::npos) << c.name << ", root b";
    // A destroy is asked for now and done at the end of the frame: the version must move at once,
    // as the lookup skips what is about to go.
    EXPECT_NE(f.w.hierarchyRevision(), before) << c.name;
    EXPECT_NE(f.lookup(), found) << c.name << ": the case must change what the lookup finds";
    // The end of the frame (where destroys are done) changes it again: what was freed may be
    // reused by what comes next.
    const uint64_t asked = f.w.hierarchyRevision();
    f.frame();
    if (std::string(c.name).find("destroyed") != std::string::npos) {
      EXPECT_NE(f.w.hierarchyRevision(), asked) << c.name;
    }
  }
}

TEST(HierarchyRevision, FramesThatOnlyMoveAndTickLeaveItAlone) {
  Fixture f;
  const uint64_t before = f.w.hierarchyRevision();
  for (int i = 0; i < 5; ++i) f.frame();
  f.b.transform().setLocalPosition(Vector3(0.0f, 3.0f, 0.0f));
  f.a.setActive(true);       // already active
  f.m1->setEnabled(true);    // already enabled
  f.a1.setLayer(3);          // layers and tags are read where they are used, not cached
  EXPECT_EQ(f.w.hierarchyRevision(), before);
  EXPECT_EQ(f.a.transform().localPosition().x, 6.0f) << "the frames ran";
}

}  // namespace
}  // namespace tall
