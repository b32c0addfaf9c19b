/*
 * Checks that a component which lists its hub handlers once is subscribed while it is active and
 * unsubscribed when it is not, without doing either itself. The test components name their event
 * and handler pairs in declareHandlers; the tests add them to a World, fire hub events and compare
 * the lines collected in one shared vector. A subclass can inherit its base's list or build its
 * own that includes it. The hub outlives each World, so the fixture destroys the objects after
 * each test and verifies that no subscription is left.
 */
#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/core/world.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

// Written by the handlers of all the component types here, and emptied in SetUp so that one test's
// lines do not reach the next.
std::vector<std::string> heard;

// A component whose handlers are declared once; it writes each event it hears.
class Listening : public Component {
 public:
  TALL_COMPONENT(Listening)
  TALL_HUB_HANDLERS(Listening)
  static void declareHandlers(HubHandlers<Listening>& h) {
    h.on(EventManager::OnWin, &Listening::Won).on(EventManager::NotifyUI, &Listening::Progress);
  }
  // Starts at -1 to tell "onEnable never ran" from 0, which would mean that it ran before the
  // handlers were subscribed.
  int onEnableSawWinHandlers = -1;
  void onEnable() override { onEnableSawWinHandlers = static_cast<int>(EventManager::OnWin.subscriberCount()); }

 private:
  void Won() { heard.push_back(object().name() + " won"); }
  void Progress(float p) { heard.push_back(object().name() + " " + std::to_string(p)); }
};

// A base with a virtual handler and a subclass that adds one of its own.
class BaseListening : public Component {
 public:
  TALL_HUB_HANDLERS(BaseListening)
  static void declareHandlers(HubHandlers<BaseListening>& h) { declareBaseHandlers(h); }

 protected:
  // A template because HubHandlers<BaseListening> and HubHandlers<KindListening> are unrelated
  // types; this way the same entries can go into the list of either class.
  template <class T>
  static void declareBaseHandlers(HubHandlers<T>& h) {
    h.on(EventManager::OnSceneStart, &BaseListening::SceneStart);
  }
  virtual void SceneStart() { heard.push_back("base"); }
};

class KindListening : public BaseListening {
 public:
  TALL_COMPONENT(KindListening)
  TALL_HUB_HANDLERS(KindListening)
  static void declareHandlers(HubHandlers<KindListening>& h) {
    // This class has a list of its own, so the base's entries are put into it here. Its SceneStart
    // override is then reached through the base's member pointer.
    declareBaseHandlers(h);
    h.on(EventManager::OnLose, &KindListening::Lost);
  }

 protected:
  void SceneStart() override { heard.push_back("kind"); }

 private:
  void Lost() { heard.push_back("lost"); }
};

// Adds no list and relies on the inherited one, whose entry for the virtual SceneStart still ends
// in this override.
class OnlyBase : public BaseListening {
 public:
  TALL_COMPONENT(OnlyBase)
  void SceneStart() override { heard.push_back("only"); }
};

struct HubHandlersTest : ::testing::Test {
  World world;
  void SetUp() override { heard.clear(); }
  void TearDown() override {
    // The world is a member and would outlive this function, so its objects are cleared first;
    // otherwise live components would still count as subscribers below.
    world.clear();
    EXPECT_FALSE(EventManager::OnWin.hasSubscribers()) << "nothing stays subscribed once the objects are gone";
    EXPECT_FALSE(EventManager::NotifyUI.hasSubscribers());
    EXPECT_FALSE(EventManager::OnSceneStart.hasSubscribers());
    EXPECT_FALSE(EventManager::OnLose.hasSubscribers());
  }
};

TEST_F(HubHandlersTest, BecomingActiveSubscribesTheListBeforeOnEnableAndInactiveRemovesIt) {
  SceneObject& o = world.spawnObject("A");
  Listening& l = o.addComponent<Listening>();
  EXPECT_EQ(l.onEnableSawWinHandlers, 1) << "subscribed before onEnable runs";
  EventManager::OnWinEvent();
  EventManager::NotifyUIEvent(0.5f);
  EXPECT_EQ(heard, (std::vector<std::string>{"A won", "A 0.500000"}));

  struct Step {
    const char* name;
    void (*change)(SceneObject&, Listening&);
    bool hears;
  };
  const Step steps[] = {
      {"object inactive", [](SceneObject& obj, Listening&) { obj.setActive(false); }, false},
      {"object active again", [](SceneObject& obj, Listening&) { obj.setActive(true); }, true},
      {"component disabled", [](SceneObject&, Listening& c) { c.setEnabled(false); }, false},
      {"component enabled again", [](SceneObject&, Listening& c) { c.setEnabled(true); }, true},
  };
  // The steps share one component and build on each other: each "again" step undoes the one before
  // it, so their order matters.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    heard.clear();
    s.change(o, l);
    EventManager::OnWinEvent();
    EXPECT_EQ(heard.size(), s.hears ? 1u : 0u);
    EXPECT_EQ(EventManager::OnWin.subscriberCount(), s.hears ? 1u : 0u) << "never subscribed twice";
  }
}

TEST_F(HubHandlersTest, ABaseListOfVirtualHandlersReachesEachSubclassOverride) {
  world.spawnObject("K").addComponent<KindListening>();
  world.spawnObject("O").addComponent<OnlyBase>();
  EventManager::OnSceneStartEvent();
  EventManager::OnLoseEvent();
  // The scene start reaches K before O, in the order they were added. The loss reaches K alone, as
  // OnlyBase has no handler for it.
  EXPECT_EQ(heard, (std::vector<std::string>{"kind", "only", "lost"}));
}

TEST_F(HubHandlersTest, DestroyingTheComponentUnsubscribesIt) {
  SceneObject& o = world.spawnObject("A");
  o.addComponent<Listening>();
  world.destroy(o);
  // No frame loop runs here, so the flush that really removes the destroyed object is called by
  // hand.
  world.flushDestroyed();
  EventManager::OnWinEvent();
  EXPECT_TRUE(heard.empty());
}

#ifndef NDEBUG
TEST(HubEventDeathTest, AFireThatReachesADestroyedComponentStops) {
  // In this style the test program is run anew for the dying statement, rather than continuing
  // from a fork of the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The world and the subscription are made inside the statement, so they exist only in the child
  // process. The stale entry never enters the hub that the other tests use.
  EXPECT_DEATH(
      {
        World world;
        SceneObject& o = world.spawnObject("Stale");
        // Subscribed by hand, outside the declared list, and never unsubscribed.
        struct Stale : Component {
          void Handle() {}
        };
        Stale& s = o.addComponent<Stale>();
        EventManager::OnSceneEnd.subscribe(&s, &Stale::Handle);
        world.clear();
        EventManager::OnSceneEndEvent();
      },
      "destroyed instance");
}
#endif

}  // namespace
}  // namespace tall
