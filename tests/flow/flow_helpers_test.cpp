/*
 * Checks three small helpers without starting an engine: claiming the slot that holds a
 * component's current instance, measuring distance along the run, and reporting level faults. The
 * slot and fault tests build a bare World with a component that has no behaviour of its own, while
 * the distance test needs vectors alone. Each fault is read back twice, as a log line and as a
 * record with separate fields.
 */
#include "flow/instance_slot.h"
#include "flow/level_fault.h"
#include "flow/run_distance.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tall {
namespace {

struct Slotted : Component {
  TALL_COMPONENT(Slotted)
};

TEST(InstanceSlot, EachRuleDecidesWhoHoldsTheSlotAndWhatBecomesOfTheRest) {
  enum class Rule { FirstDestroyLater, Last, First };
  struct Case {
    const char* name;
    Rule rule;
    bool secondHolds;
    bool secondSurvives;
  };
  const Case cases[] = {
      {"keep the first, destroy later ones", Rule::FirstDestroyLater, false, false},
      {"take the last", Rule::Last, true, true},
      {"keep the first, let later ones live", Rule::First, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Handle<Slotted> slot;
    // Gives the three rules one shape: the result tells whether s holds the slot afterwards. Under
    // Last the newcomer takes over, so that branch simply answers true.
    auto claim = [&](Slotted& s) {
      switch (c.rule) {
        case Rule::FirstDestroyLater: return claimFirstDestroyLater(slot, s);
        case Rule::Last: claimLast(slot, s); return true;
        case Rule::First: return claimFirst(slot, s);
      }
      return false;
    };
    Slotted& first = world.spawnObject("First").addComponent<Slotted>();
    EXPECT_TRUE(claim(first)) << "an empty slot is always taken";
    SceneObject& secondObject = world.spawnObject("Second");
    Slotted& second = secondObject.addComponent<Slotted>();
    EXPECT_EQ(claim(second), c.secondHolds);
    EXPECT_EQ(slot.get(), c.secondHolds ? &second : &first);
    // The holder is the first component under both keep-first rules and the second under Last.
    // Claiming again must not treat it as a rival of itself.
    EXPECT_EQ(claim(slot.get() == &first ? first : second), true) << "the holder claiming again keeps it";
    // Destruction is only marked at this point. Nothing has been flushed, so the losing object can
    // still be asked.
    EXPECT_EQ(secondObject.pendingDestroy(), !c.secondSurvives);

    // Once the holder is gone (its scene unloaded), the next instance takes the slot.
    world.clear();
    // The test never resets the slot. The handle's target went with the world, and that alone must
    // make the slot count as empty.
    Slotted& next = world.spawnObject("Next").addComponent<Slotted>();
    EXPECT_TRUE(claim(next));
    EXPECT_EQ(slot.get(), &next);
  }
}

TEST(RunDistance, APointIsPassedOnceTheRunnerIsAsFarAlongTheRun) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vector3 runner, point;
    bool passed;
  };
  // Compares |x| of both positions: 4 against 5 is not passed, 5 against 5 is. NaN compares false
  // with every number, so its expected true fits a test for "not less than" and would break with a
  // plain "greater or equal".
  const Case cases[] = {
      {"behind", {-4.0f, 0.0f, 0.0f}, {-5.0f, 2.0f, 1.0f}, false},
      {"level with it", {-5.0f, 0.0f, 0.0f}, {-5.0f, 2.0f, 1.0f}, true},
      {"beyond it", {-6.0f, 0.0f, 0.0f}, {-5.0f, 2.0f, 1.0f}, true},
      {"only |x| counts: height and side do not", {-5.0f, 9.0f, -9.0f}, {-5.0f, 0.0f, 0.0f}, true},
      {"a point on the positive side is as far as its mirror", {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, true},
      {"a position that is not a number counts as passed", {nan, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasPassed(c.runner, c.point), c.passed);
  }
  EXPECT_FLOAT_EQ(runDistance({-7.5f, 3.0f, 2.0f}), 7.5f);
}

TEST(LevelFault, TheLineNamesPathComponentAndFieldAndCapturesGetTheFault) {
  World world;
  SceneObject& parent = world.spawnObject("Giraffe");
  SceneObject& child = world.spawnObject("Head", &parent.transform());
  Slotted& s = child.addComponent<Slotted>();
  LogCapture log(true);
  FaultCapture faults;
  reportFault(s, "body", "not set; nothing falls");
  reportFault(s, "", "no parent to shake");
  // faultIf hands its condition back and reports only when it is true. That is why four calls here
  // leave three lines and three faults.
  EXPECT_FALSE(faultIf(false, s, "head", "never said"));
  EXPECT_TRUE(faultIf(true, s, "head", "not set"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: Giraffe/Head Slotted.body: not set; nothing falls",
                                                   "error: Giraffe/Head Slotted: no parent to shake",
                                                   "error: Giraffe/Head Slotted.head: not set"}));
  ASSERT_EQ(faults.faults().size(), 3u);
  EXPECT_EQ(faults.faults()[0].path, "Giraffe/Head");
  EXPECT_EQ(faults.count("Slotted", "body"), 1);
  EXPECT_EQ(faults.count("Slotted", ""), 1);
  EXPECT_FALSE(faults.has("Slotted", "particle"));
}

}  // namespace
}  // namespace tall
