/*
 * Pins down how the event hub delivers: the order of handlers, duplicates, which handlers count as
 * equal, changes made during a fire, virtual handlers and the observer. Small listeners subscribe
 * to EventManager's static events, the tests fire them through the matching functions, and the
 * handlers append to a log that is compared as a whole. Since the events are static, all tests in
 * the process share them. What a test subscribes must therefore be removed, by the test or by
 * TearDown, before the listener goes away.
 */
#include "flow/event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

// A listener that writes its name into a shared log; the hub treats it like any instance.
struct Listener {
  std::string name;
  // Borrowed, not owned: the vector must live as long as the listener can still be called.
  std::vector<std::string>* log;
  void Handle() { log->push_back(name); }
  void Other() { log->push_back(name + ".other"); }
  void Progress(float p) { log->push_back(name + ":" + std::to_string(p)); }
};

struct EventManagerTest : ::testing::Test {
  // Declared before the listeners that point to it, so it is built first and destroyed last.
  std::vector<std::string> log;
  Listener a{"a", &log}, b{"b", &log}, c{"c", &log};
  void TearDown() override {
    // The hub outlives every test: leave it as we found it.
    for (Listener* l : {&a, &b, &c}) {
      // One unsubscribe takes away one entry, so the calls repeat to clear duplicates, up to four
      // for each pair of listener and handler. Calls beyond the last match change nothing.
      for (int i = 0; i < 4; ++i) {
        EventManager::OnWin.unsubscribe(l, &Listener::Handle);
        EventManager::OnWin.unsubscribe(l, &Listener::Other);
        EventManager::NotifyUI.unsubscribe(l, &Listener::Progress);
      }
    }
    // The loop above knows Listener handlers only. A test that subscribes another type to OnWin,
    // such as Mutator, has to remove it itself or this check fails.
    EXPECT_FALSE(EventManager::OnWin.hasSubscribers());
  }
};

TEST_F(EventManagerTest, FiringWithoutSubscribersDoesNothing) {
  EventManager::OnWinEvent();
  EventManager::OnSceneEndEvent();
  EventManager::NotifyUIEvent(0.5f);
  EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, HandlersRunInSubscriptionOrderWithTheSameArguments) {
  // b goes first although a is declared first, so the expected result can come from the
  // subscription order alone.
  EventManager::NotifyUI.subscribe(&b, &Listener::Progress);
  EventManager::NotifyUI.subscribe(&a, &Listener::Progress);
  EventManager::NotifyUIEvent(0.25f);
  // std::to_string writes a float with six decimals, which turns 0.25 into "0.250000".
  EXPECT_EQ(log, (std::vector<std::string>{"b:0.250000", "a:0.250000"}));
}

TEST_F(EventManagerTest, DoubleSubscriptionRunsTwiceUntilOneUnsubscribe) {
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
  log.clear();
  EventManager::OnWin.unsubscribe(&a, &Listener::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(EventManagerTest, HandlersAreEqualOnlyWithTheSameInstanceAndOperation) {
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  EventManager::OnWin.subscribe(&a, &Listener::Other);
  EventManager::OnWin.subscribe(&b, &Listener::Handle);
  EventManager::OnWin.unsubscribe(&c, &Listener::Handle);  // never subscribed: no change
  // The list holds a.Handle, a.Other and b.Handle. This removes the first alone: a.Other has the
  // same instance but another operation, and b.Handle the same operation but another instance.
  EventManager::OnWin.unsubscribe(&a, &Listener::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a.other", "b"}));
}

TEST_F(EventManagerTest, UnsubscribeRemovesTheLastEqualEntry) {
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  EventManager::OnWin.subscribe(&b, &Listener::Handle);
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  // From a, b, a the last entry goes and a, b remains. Removing the first match instead would
  // leave b, a, which the log would show.
  EventManager::OnWin.unsubscribe(&a, &Listener::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventManagerTest, UnsubscribingTheOnlyHandlerLeavesNoSubscriber) {
  EventManager::OnWin.subscribe(&a, &Listener::Handle);
  EventManager::OnWin.unsubscribe(&a, &Listener::Handle);
  EXPECT_FALSE(EventManager::OnWin.hasSubscribers());
  EventManager::OnWinEvent();
  EXPECT_TRUE(log.empty());
}

// Handlers that change the list while a fire runs: the fire keeps the list it read.
struct Mutator {
  std::vector<std::string>* log;
  Listener* target;
  // Picks what Handle does to the target while the fire runs: true adds it, false removes it.
  bool subscribeInstead;
  void Handle() {
    log->push_back("mutator");
    if (subscribeInstead) {
      EventManager::OnWin.subscribe(target, &Listener::Handle);
    } else {
      EventManager::OnWin.unsubscribe(target, &Listener::Handle);
    }
  }
};

TEST_F(EventManagerTest, AHandlerSubscribedDuringAFireRunsFromTheNextFire) {
  Mutator m{&log, &b, true};
  EventManager::OnWin.subscribe(&m, &Mutator::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"mutator"}));
  log.clear();
  // The mutator leaves before the second fire, or it would log again and add b a second time. The
  // entry for b that it made stays, and TearDown removes it.
  EventManager::OnWin.unsubscribe(&m, &Mutator::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(EventManagerTest, AHandlerUnsubscribedDuringAFireStillRunsInThatFire) {
  Mutator m{&log, &b, false};
  EventManager::OnWin.subscribe(&m, &Mutator::Handle);
  // b is placed after the mutator, so its turn is still to come when the mutator unsubscribes it.
  EventManager::OnWin.subscribe(&b, &Listener::Handle);
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"mutator", "b"}));
  log.clear();
  EventManager::OnWinEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"mutator"}));
  // The mutator is a local that the hub refers to by pointer, so its entry has to go before the
  // test returns.
  EventManager::OnWin.unsubscribe(&m, &Mutator::Handle);
}

// The handler of a base operation runs the override of the instance's own class.
struct BaseHandler {
  virtual ~BaseHandler() = default;
  std::vector<std::string>* log;
  virtual void SceneStart() { log->push_back("base"); }
};
struct DerivedHandler : BaseHandler {
  void SceneStart() override { log->push_back("derived"); }
};

TEST_F(EventManagerTest, AHandlerOfAVirtualOperationRunsTheOverride) {
  DerivedHandler d;
  d.log = &log;
  BaseHandler* asBase = &d;
  // Subscribing and unsubscribing use the same base pointer and the same base member, which makes
  // the two handlers equal. The call through a pointer to a virtual member still selects the
  // derived override.
  EventManager::OnSceneStart.subscribe(asBase, &BaseHandler::SceneStart);
  EventManager::OnSceneStartEvent();
  EventManager::OnSceneStart.unsubscribe(asBase, &BaseHandler::SceneStart);
  EXPECT_EQ(log, (std::vector<std::string>{"derived"}));
  EXPECT_FALSE(EventManager::OnSceneStart.hasSubscribers());
}

TEST_F(EventManagerTest, TheObserverSeesEveryFireWithItsArguments) {
  std::vector<std::string> seen;
  EventManager::setObserver([&](std::string_view name, const std::string& args) {
    seen.push_back(std::string(name) + args);
  });
  EventManager::NotifyUIEvent(0.5f);
  EventManager::HeadHitEvent(2);
  EventManager::HeadRestrictEvent(true, false);
  EventManager::OnSceneEndEvent();
  // The observer captures the local vector by reference, so it is taken off before that vector
  // goes out of scope.
  EventManager::setObserver(nullptr);
  // The observer receives the event's name, not that of the firing function (HeadHitEvent arrives
  // as OnHeadHit), and the arguments as one JSON object, which is {} when there are none.
  EXPECT_EQ(seen, (std::vector<std::string>{"NotifyUI{\"p\":0.5}", "OnHeadHit{\"val\":2}",
                                            "OnHeadRestrict{\"bRestrictionStarted\":true,\"bEffectCorridorCam\":false}",
                                            "OnSceneEnd{}"}));
}

}  // namespace
}  // namespace tall
