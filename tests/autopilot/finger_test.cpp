// The steering finger against a head that answers drags the way the game's does (a fixed number of
// world units per pixel, either way round on each axis): it must get the head to its target without
// knowing that number, and keep itself on the screen while doing so.
#include "autopilot/finger.h"

#include <gtest/gtest.h>

namespace tall {
namespace {

constexpr Vector2 kScreen{540.0f, 960.0f};

struct FakeHead {
  Vector2 gain;  // world units per pixel of drag, per axis
  PlanePoint at{0.0f};
  bool held = false;
  Vector2 pointer{0.0f};
  bool leftTheScreen = false;

  void apply(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
      if (e.position.x < 0 || e.position.y < 0 || e.position.x > kScreen.x || e.position.y > kScreen.y) {
        leftTheScreen = true;
      }
      if (e.kind == InputEventKind::PointerDown) held = true;
      if (e.kind == InputEventKind::PointerUp) held = false;
      if (e.kind == InputEventKind::PointerMove && held) at += (e.position - pointer) * gain;
      pointer = e.position;
    }
  }
};

TEST(Finger, BringsTheHeadToItsTargetWhicheverWayAndHowFastTheDragMovesIt) {
  const Vector2 gains[] = {{0.006f, 0.006f}, {-0.004f, 0.012f}, {0.02f, -0.003f}, {0.0015f, 0.0015f}};
  for (Vector2 gain : gains) {
    SCOPED_TRACE(testing::Message() << "gain " << gain.x << ", " << gain.y);
    FakeHead head{gain};
    Finger finger;
    // Targets far apart, each held for two seconds: the second and third need the finger to
    // start again from the middle of the screen.
    const PlanePoint targets[] = {{1.2f, 0.8f}, {-1.5f, -0.9f}, {1.5f, 0.9f}, {0.0f, 0.0f}};
    for (PlanePoint target : targets) {
      for (int frame = 0; frame < 120; ++frame) {
        std::vector<InputEvent> events;
        finger.steer(head.at, target, kScreen, events);
        head.apply(events);
      }
      EXPECT_NEAR(head.at.x, target.x, 0.03f);
      EXPECT_NEAR(head.at.y, target.y, 0.03f);
    }
    EXPECT_FALSE(head.leftTheScreen);
    EXPECT_NEAR(finger.gain().x, gain.x, std::abs(gain.x) * 0.1f) << "the drag's effect is learnt";
  }
}

TEST(Finger, LiftingTakesTheFingerOffOnceAndTheNextSteerPutsItDownWithoutMoving) {
  Finger finger;
  std::vector<InputEvent> events;
  finger.lift(events);
  EXPECT_TRUE(events.empty()) << "nothing to lift";
  finger.steer({0, 0}, {1, 1}, kScreen, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::PointerDown);
  EXPECT_EQ(events[0].position, kScreen * 0.5f);
  events.clear();
  finger.lift(events);
  finger.lift(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::PointerUp);
  EXPECT_FALSE(finger.down());
}

}  // namespace
}  // namespace tall
