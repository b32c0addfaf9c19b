#include "interactible_fixture.h"

#include "flow/level_fault.h"
#include "level/approach_trigger.h"
#include "platform/anim/anim.h"

namespace tall {
namespace {

using testing::InteractibleTest;
using testing::json;

// A cutter-like object at x = -20 with an animator that leaves "Wait" for "Moved" on "Go", and an
// ApproachTrigger 15 units ahead of it; the test walks the giraffe along the run by hand.
class ApproachTriggerTest : public InteractibleTest {
 protected:
  json triggerFields = {{"type", "ApproachTrigger"}, {"distance", 15.0}, {"trigger", "Go"}};
  bool withAnimator = true;
  bool withGiraffe = true;
  // Where the animator sits: on the trigger's own object, or on another that `animator` names.
  bool animatorElsewhere = false;

  void load() {
    std::filesystem::create_directories(dir_ / "assets" / "anim");
    testing::writeFile(dir_ / "assets" / "anim" / "mover.json", R"({
      "initial": "Wait",
      "states": [{"name": "Wait", "clip": {"length": 1}}, {"name": "Moved", "clip": {"length": 1}}],
      "transitions": [{"from": "Wait", "to": "Moved", "trigger": "Go"}]})");
    const json animator = {{"type", "Animator"}, {"controller", "anim/mover.json"}};
    json components = json::array({triggerFields});
    if (withAnimator && !animatorElsewhere) components.push_back(animator);
    if (animatorElsewhere) {
      components[0]["animator"] = "Blade";
      objects.push_back({{"name", "Blade"}, {"components", json::array({animator})}});
    }
    objects.push_back({{"name", "Cutter"}, {"transform", {{"position", {-20.0, 5.0, 2.0}}}}, {"components", components}});
    loadLevel(withGiraffe);
  }
  ApproachTrigger& approach() { return *object("Cutter").getComponent<ApproachTrigger>(); }
  Animator* animator() {
    return object(animatorElsewhere ? "Blade" : "Cutter").getComponent<Animator>();
  }
  std::string state() { return animator()->currentStateName(); }
  void giraffeAt(float x) { object("Giraffe").transform().setPosition(Vector3(x, 0.0f, 0.0f)); }
  void startGame() {
    EventManager::StartGameEvent();
    frame();
  }
};

TEST_F(ApproachTriggerTest, TheTriggerIsSetOnceInTheFirstFrameTheGiraffeIsWithinTheDistanceAlongTheRun) {
  struct Step {
    Vector3 giraffe;
    bool fired;  // after the frame there
  };
  struct Case {
    const char* name;
    bool animatorElsewhere;
    std::vector<Step> walk;
  };
  const Case cases[] = {
      // The object lies 20 along the run: the trigger goes at 5, and only there.
      {"walking up to it and past",
       false,
       {{{0, 0, 0}, false}, {{-4.9f, 0, 0}, false}, {{-5, 0, 0}, true}, {{-12, 0, 0}, true}, {{-25, 0, 0}, true}}},
      // Across the run and in height the giraffe may be anywhere: only the distance along it counts.
      {"far off to the side and above", false, {{{-4, 7, -30}, false}, {{-6, 7, -30}, true}}},
      {"an animator on another object", true, {{{-4, 0, 0}, false}, {{-5.5f, 0, 0}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    animatorElsewhere = c.animatorElsewhere;
    load();
    startGame();
    for (const Step& s : c.walk) {
      SCOPED_TRACE(s.giraffe.x);
      object("Giraffe").transform().setPosition(s.giraffe);
      frame();
      EXPECT_EQ(approach().BFired(), s.fired);
      // The animator takes the trigger in its next update.
      EXPECT_EQ(state() == "Moved" || animator()->isTriggerPending("Go"), s.fired);
    }
    frame();
    EXPECT_EQ(state(), "Moved");
    // Once: an animator put back to its start is not set off again, however near the giraffe is.
    animator()->play("Wait");
    giraffeAt(-20.0f);
    frames(3);
    EXPECT_EQ(state(), "Wait");
    EXPECT_FALSE(animator()->isTriggerPending("Go"));
  }
}

TEST_F(ApproachTriggerTest, NothingIsSetBeforeTheGameStartsThoughTheGiraffeIsAlreadyNear) {
  load();
  giraffeAt(-10.0f);
  frames(4);
  EXPECT_FALSE(approach().BFired());
  EXPECT_EQ(state(), "Wait");
  startGame();
  EXPECT_TRUE(approach().BFired()) << "the first late tick of the game";
  frames(2);
  EXPECT_EQ(state(), "Moved");
}

TEST_F(ApproachTriggerTest, WithoutAnAnimatorOrAGiraffeItSaysSoOnceAndNeverFires) {
  struct Case {
    const char* name;
    bool animator, giraffe;
    const char* field;  // of the fault
  };
  const Case cases[] = {
      {"no animator", false, true, "animator"},
      {"no giraffe", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects.clear();
    withAnimator = c.animator;
    withGiraffe = c.giraffe;
    FaultCapture faults;
    load();
    startGame();
    if (c.giraffe) giraffeAt(-19.0f);
    frames(5);
    EXPECT_EQ(faults.count("ApproachTrigger", c.field), 1);
    EXPECT_FALSE(approach().BFired());
    if (c.animator) {
      EXPECT_EQ(state(), "Wait");
    }
  }
}

}  // namespace
}  // namespace tall
