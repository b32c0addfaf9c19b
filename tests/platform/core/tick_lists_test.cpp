#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

std::vector<std::string>* gLog = nullptr;

void note(const Component& c, const char* what) { gLog->push_back(c.object().name() + ":" + what); }

struct Scenery : Component {
  void onEnable() override { note(*this, "enable"); }
};
struct Ticker : Component {
  void onTick() override { note(*this, "tick"); }
};
struct LateTicker : Component {
  void onLateTick() override { note(*this, "late"); }
};
struct BothTicker : Component {
  void onTick() override { note(*this, "tick"); }
  void onLateTick() override { note(*this, "late"); }
};
// Inherits its base's tick without overriding it again.
struct InheritsTick : Ticker {
};
// Overrides out of sight: the hooks are private here.
class HiddenTicker : public Component {
 public:

 private:
  void onTick() override { note(*this, "tick"); }
  void onLateTick() override { note(*this, "late"); }
};

void frame(World& w) {
  w.runFirstFrames();
  w.tick();
  w.lateTick();
  w.flushDestroyed();
}

class TickLists : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override {
    world.clear();
    gLog = nullptr;
  }
  std::vector<std::string> run() {
    log.clear();
    frame(world);
    return log;
  }
  std::vector<std::string> log;
  World world;
};

TEST_F(TickLists, OnlyClassesThatOverrideAHookJoinItsList) {
  struct Case {
    const char* name;
    TickHooks expected;
    Component& (*add)(SceneObject&);
  };
  const Case cases[] = {
      {"scenery", kNoTicks, [](SceneObject& o) -> Component& { return o.addComponent<Scenery>(); }},
      {"ticker", kFrameTick, [](SceneObject& o) -> Component& { return o.addComponent<Ticker>(); }},
      {"late", kLateTick, [](SceneObject& o) -> Component& { return o.addComponent<LateTicker>(); }},
      {"both", kAllTicks, [](SceneObject& o) -> Component& { return o.addComponent<BothTicker>(); }},
      {"inherits", kFrameTick, [](SceneObject& o) -> Component& { return o.addComponent<InheritsTick>(); }},
      {"hidden", kAllTicks, [](SceneObject& o) -> Component& { return o.addComponent<HiddenTicker>(); }},
      // Its class unknown to the engine: it may override either, so it is visited by both.
      {"unknown", kAllTicks, [](SceneObject& o) -> Component& { return o.addComponent(std::make_unique<Ticker>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    SceneObject& o = w.spawnObject(c.name);
    Component& component = c.add(o);
    EXPECT_EQ(component.tickHooks(), c.expected);
    EXPECT_EQ(w.tickingComponentCount(), (c.expected & kFrameTick) ? 1u : 0u);
    EXPECT_EQ(w.lateTickingComponentCount(), (c.expected & kLateTick) ? 1u : 0u);
    EXPECT_EQ(w.activeComponentCount(), 1u);
    w.clear();
  }
}

TEST_F(TickLists, TicksStillReachEveryOverrideAndNothingElse) {
  SceneObject& a = world.spawnObject("a");
  a.addComponent<Scenery>();
  a.addComponent<BothTicker>();
  world.spawnObject("b").addComponent<HiddenTicker>();
  world.spawnObject("c").addComponent<InheritsTick>();
  world.spawnObject("d").addComponent<LateTicker>();
  EXPECT_EQ(run(), (std::vector<std::string>{"a:tick", "b:tick", "c:tick", "a:late", "b:late", "d:late"}));
}

TEST_F(TickLists, KeepTheOrderInWhichComponentsBecameActive) {
  std::vector<Component*> tickers;
  for (const char* n : {"a", "b", "c"}) tickers.push_back(&world.spawnObject(n).addComponent<BothTicker>());
  SceneObject& d = world.spawnObject("d");
  d.addComponent<Ticker>();
  run();

  // b leaves and comes back: it ticks last, as one that just became active.
  tickers[1]->setEnabled(false);
  EXPECT_EQ(run(), (std::vector<std::string>{"a:tick", "c:tick", "d:tick", "a:late", "c:late"}));
  tickers[1]->setEnabled(true);
  EXPECT_EQ(run(), (std::vector<std::string>{"a:tick", "c:tick", "d:tick", "b:tick", "a:late", "c:late", "b:late"}));

  // Deactivating an object takes its components out; many leaving and coming back closes the
  // holes up without changing the order.
  for (int i = 0; i < 200; ++i) {
    d.setActive(false);
    d.setActive(true);
    frame(world);
  }
  EXPECT_LT(world.tickingComponentCount(), 10u);
  EXPECT_EQ(run(), (std::vector<std::string>{"a:tick", "c:tick", "b:tick", "d:tick", "a:late", "c:late", "b:late"}));

  // Destroyed components leave both lists.
  world.destroy(*tickers[0]);
  world.destroy(d);
  frame(world);
  EXPECT_EQ(run(), (std::vector<std::string>{"c:tick", "b:tick", "c:late", "b:late"}));
  EXPECT_EQ(world.tickingComponentCount(), 2u);
  EXPECT_EQ(world.lateTickingComponentCount(), 2u);
}

// A component that becomes active during the ticks (spawned, or re-enabled by a peer) waits for
// its first frame and ticks from the next frame on.
struct Waker : Component {
  void onTick() override {
    if (target) target->setEnabled(true);
    if (!spawned) {
      spawned = true;
      world().spawnObject("spawned").addComponent<BothTicker>();
    }
  }
  Component* target = nullptr;
  bool spawned = false;
};

TEST_F(TickLists, ComponentsThatJoinDuringTheTicksStartNextFrame) {
  Component& sleeper = world.spawnObject("sleeper").addComponent<BothTicker>();
  sleeper.setEnabled(false);
  world.spawnObject("waker").addComponent<Waker>().target = &sleeper;
  EXPECT_EQ(run(), (std::vector<std::string>{}));
  EXPECT_EQ(run(), (std::vector<std::string>{"sleeper:tick", "spawned:tick", "sleeper:late", "spawned:late"}));
}

}  // namespace
}  // namespace tall
