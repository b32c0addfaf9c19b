// Pointer clicks on buttons: a press and a release both inside, on the frame of the release; the
// topmost button of overlapping ones; inactive, disabled and non-interactable buttons; listeners
// that change the UI while the click runs.
#include "canvas_rig.h"

namespace tall::testing {
namespace {

using ButtonClicks = CanvasRig;

// The release lands on another point than the press, but still within x 100..300 and y 100..180.
// The idle frames at the end show that a click is not repeated.
TEST_F(ButtonClicks, PressAndReleaseInsideClicksOnceOnTheReleaseFrame) {
  int clicks = 0;
  addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);
  press(Vector2(150, 120));
  EXPECT_EQ(clicks, 0);
  frame();  // held
  EXPECT_EQ(clicks, 0);
  release(Vector2(160, 130));
  EXPECT_EQ(clicks, 1);
  frame();
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonClicks, ATapInsideOneFrameClicksOnce) {
  int clicks = 0;
  addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);
  // Both events wait in the queue before the one frame runs. They have to be handled one by one
  // and in order, as the pointer is already up again when the frame ends.
  push(InputEventKind::PointerDown, Vector2(150, 120));
  push(InputEventKind::PointerUp, Vector2(150, 120));
  frame();
  EXPECT_EQ(clicks, 1);
}

struct PathCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<std::pair<InputEventKind, Vector2>> steps;  // one frame each
  int clicks;
};

class ButtonPointerPaths : public CanvasRig, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ButtonPointerPaths, ClickOnlyWhenPressAndReleaseAreBothInside) {
  int clicks = 0;
  addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);  // x 100..300, y 100..180
  // Only the total is checked, after the last step.
  for (const auto& [kind, at] : GetParam().steps) {
    push(kind, at);
    frame();
  }
  EXPECT_EQ(clicks, GetParam().clicks);
}

using K = InputEventKind;
// The point (200, 140) is inside and (400, 140) lies past the right edge at 300. OnTheEdges uses
// two opposite corners, so the bounds count as inside on all four sides. OutAndBackIn shows that
// leaving the button while holding does not cancel the press.
INSTANTIATE_TEST_SUITE_P(
    Paths, ButtonPointerPaths,
    ::testing::Values(
        PathCase{"InsideInside", {{K::PointerDown, {200, 140}}, {K::PointerUp, {200, 140}}}, 1},
        PathCase{"InsideOutside", {{K::PointerDown, {200, 140}}, {K::PointerUp, {400, 140}}}, 0},
        PathCase{"OutsideInside", {{K::PointerDown, {400, 140}}, {K::PointerUp, {200, 140}}}, 0},
        PathCase{"OutAndBackIn", {{K::PointerDown, {200, 140}}, {K::PointerMove, {400, 140}}, {K::PointerUp, {210, 150}}}, 1},
        PathCase{"OnTheEdges", {{K::PointerDown, {100, 100}}, {K::PointerUp, {300, 180}}}, 1},
        PathCase{"ReleaseWithoutPress", {{K::PointerUp, {200, 140}}}, 0},
        PathCase{"TwoClicks",
                 {{K::PointerDown, {200, 140}}, {K::PointerUp, {200, 140}}, {K::PointerDown, {150, 110}}, {K::PointerUp, {150, 110}}},
                 2},
        // After a press that missed, a release inside must not count an earlier press.
        PathCase{"InsideThenOutsidePress",
                 {{K::PointerDown, {200, 140}}, {K::PointerUp, {400, 140}}, {K::PointerDown, {400, 140}}, {K::PointerUp, {200, 140}}},
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonClicks, OtherMouseButtonsDoNotClick) {
  int clicks = 0;
  addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);
  // The last value is the mouse button. The events are built by hand because the push calls
  // elsewhere give only a kind and a point.
  pointer_.push(InputEvent{InputEventKind::PointerDown, Vector2(200, 140), Key::None, 1});
  pointer_.push(InputEvent{InputEventKind::PointerUp, Vector2(200, 140), Key::None, 1});
  frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonClicks, PressAOnReleaseBClicksNeither) {
  int a = 0, b = 0;
  addButton("A", Vector2(0, 0), Vector2(100, 100), a);
  addButton("B", Vector2(200, 0), Vector2(100, 100), b);
  press(Vector2(50, 50));
  // The release is inside B, but the press belongs to A, so neither button has both halves of a
  // click.
  release(Vector2(250, 50));
  EXPECT_EQ(a + b, 0);
}

TEST_F(ButtonClicks, InactiveDisabledOrNonInteractableButtonsNeverClick) {
  int clicks = 0;
  SceneObject& screen = addRect("Screen", Vector2(0), Vector2(540, 960));
  Button& b = addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks, &screen);
  auto tap = [&] {
    press(Vector2(200, 140));
    release(Vector2(200, 140));
  };
  // Each tap up to the zero check is blocked by one cause alone: the object, its parent, the
  // component, then the interactable flag. The earlier cause is undone before the next tap, and
  // the last tap shows that the button works again once all are lifted.
  b.object().setActive(false);
  tap();
  screen.setActive(false);
  b.object().setActive(true);
  tap();  // its screen hides it
  screen.setActive(true);
  b.setEnabled(false);
  tap();
  b.setEnabled(true);
  b.interactable = false;
  tap();
  EXPECT_EQ(clicks, 0);
  b.interactable = true;
  tap();
  EXPECT_EQ(clicks, 1);

  // Hidden between the press and the release: no click, then or after it comes back.
  press(Vector2(200, 140));
  // The release arrives while the button is hidden, and this has to end the press. Otherwise
  // showing the screen again could complete an old click.
  screen.setActive(false);
  release(Vector2(200, 140));
  screen.setActive(true);
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonClicks, AClickNeedsTheButtonActiveAtThePressToo) {
  int clicks = 0;
  Button& b = addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);
  b.object().setActive(false);
  press(Vector2(200, 140));
  // The button is active again for the release, but the press found nothing, and what a press hits
  // is decided when it happens.
  b.object().setActive(true);
  release(Vector2(200, 140));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonClicks, OnlyTheTopmostOfOverlappingButtonsClicks) {
  int under = 0, over = 0, child = 0;
  // Under covers 0..200 on both axes, Over 100..300, and Child 10..40 inside Under. So (150, 150)
  // is in Under and Over, (50, 50) in Under alone, and (20, 20) in Child and Under.
  Button& first = addButton("Under", Vector2(0, 0), Vector2(200, 200), under);
  addButton("Over", Vector2(100, 100), Vector2(200, 200), over);  // the later sibling lies on top
  addButton("Child", Vector2(10, 10), Vector2(30, 30), child, &first.object());
  auto tap = [&](Vector2 at) {
    press(at);
    release(at);
  };
  tap(Vector2(150, 150));  // both
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);
  tap(Vector2(50, 50));  // the lower one only
  EXPECT_EQ(under, 1);
  tap(Vector2(20, 20));  // a child lies over its parent
  EXPECT_EQ(child, 1);
  EXPECT_EQ(under, 1);

  // Sibling order alone decides which one lies on top: after the move the same point clicks Under
  // instead of Over.
  first.object().transform().setAsLastSibling();
  tap(Vector2(150, 150));
  EXPECT_EQ(under, 2);
  EXPECT_EQ(over, 1);
}

TEST_F(ButtonClicks, ANonInteractableButtonOnTopCoversTheOneBelow) {
  int under = 0, over = 0;
  addButton("Under", Vector2(0, 0), Vector2(200, 200), under);
  // The flag stops the click but not the hit: the button still takes the press, so nothing reaches
  // the one below.
  addButton("Over", Vector2(0, 0), Vector2(200, 200), over).interactable = false;
  press(Vector2(100, 100));
  release(Vector2(100, 100));
  EXPECT_EQ(under + over, 0);
}

TEST_F(ButtonClicks, ClicksLandWhereTheScaledLayoutIsOnAnotherScreen) {
  engine_.input.setScreenSize(Vector2(1080, 1920));  // scale 2
  int clicks = 0;
  addButton("Play", Vector2(100, 100), Vector2(200, 80), clicks);  // pixels 200..600, 200..360
  press(Vector2(150, 140));  // inside at scale 1, outside here
  release(Vector2(150, 140));
  EXPECT_EQ(clicks, 0);
  // Divided by the scale of 2 this is (250, 150) in layout units, within 100..300 and 100..180.
  press(Vector2(500, 300));
  release(Vector2(500, 300));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonClicks, RemovedListenersAreNotCalled) {
  int a = 0, b = 0;
  Button& button = addButton("Play", Vector2(100, 100), Vector2(200, 80), a);
  const int id = button.onClick.addListener([&b] { ++b; });
  // Removal goes by the id that addListener returned, so the counter attached by addButton stays
  // and still hears the click.
  button.onClick.removeListener(id);
  button.onClick.removeListener(id);     // twice: ignored
  button.onClick.removeListener(12345);  // never added: ignored
  press(Vector2(200, 140));
  release(Vector2(200, 140));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

TEST_F(ButtonClicks, AListenerMayRemoveItselfOrOthersDuringTheClick) {
  int dummy = 0;
  Button& button = addButton("Play", Vector2(100, 100), Vector2(200, 80), dummy);
  std::vector<std::string> calls;
  // Declared before the listeners because the first one captures both by reference. It reads them
  // only when the click runs, and by then they hold the real ids.
  int self = 0, later = 0;
  self = button.onClick.addListener([&] {
    calls.push_back("self");
    // Removes the listener that is running at this moment, so the call in progress must not depend
    // on its place in the list. The later one is removed before its turn and must be skipped in
    // this same click.
    button.onClick.removeListener(self);
    button.onClick.removeListener(later);
    button.onClick.addListener([&] { calls.push_back("added"); });
  });
  later = button.onClick.addListener([&] { calls.push_back("later"); });
  press(Vector2(200, 140));
  release(Vector2(200, 140));
  // The one added during the call first hears the next click.
  EXPECT_EQ(calls, std::vector<std::string>({"self"}));
  press(Vector2(200, 140));
  release(Vector2(200, 140));
  // The second click reaches only the listener added during the first. It was added once, as the
  // one that adds it is gone.
  EXPECT_EQ(calls, std::vector<std::string>({"self", "added"}));
  EXPECT_EQ(dummy, 2);
}

TEST_F(ButtonClicks, AListenerMayClearEveryListenerDuringTheClick) {
  int dummy = 0;
  Button& button = addButton("Play", Vector2(100, 100), Vector2(200, 80), dummy);
  int after = 0;
  button.onClick.addListener([&] { button.onClick.removeAllCodeListeners(); });
  button.onClick.addListener([&] { ++after; });
  press(Vector2(200, 140));
  release(Vector2(200, 140));
  EXPECT_EQ(dummy, 1);  // added before the clearing one
  EXPECT_EQ(after, 0);
  // The counter attached by addButton is a code listener as well, so clearing leaves none at all.
  EXPECT_EQ(button.onClick.codeListenerCount(), 0u);
}

TEST_F(ButtonClicks, AListenerMayHideTheScreenOrDestroyTheButton) {
  SceneObject& screen = addRect("Screen", Vector2(0), Vector2(540, 960));
  int retry = 0, next = 0;
  Button& b = addButton("Retry", Vector2(100, 100), Vector2(200, 80), retry, &screen);
  // Listeners run in the order they were added: the counter first, then hiding this screen, then
  // showing the other one.
  b.onClick.addListener([&] { screen.setActive(false); });
  // A button of another screen under the same point: the hidden screen's tap must not reach it.
  SceneObject& other = addRect("Other", Vector2(0), Vector2(540, 960));
  other.setActive(false);
  addButton("Next", Vector2(100, 100), Vector2(200, 80), next, &other);
  b.onClick.addListener([&] { other.setActive(true); });

  push(InputEventKind::PointerDown, Vector2(200, 140));
  push(InputEventKind::PointerUp, Vector2(200, 140));
  // A second press in the same frame, after the tap that switches screens. Each event has to be
  // tested against the buttons active at that moment: this one must find "Next", although "Retry"
  // was on top when the frame began.
  push(InputEventKind::PointerDown, Vector2(200, 140));
  frame();
  EXPECT_EQ(retry, 1);
  EXPECT_FALSE(screen.activeSelf());
  release(Vector2(200, 140));  // pressed on "Next" in the frame of the switch
  // Exactly one: the first tap's release must not count for "Next", while the second press and its
  // release do.
  EXPECT_EQ(next, 1);

  int gone = 0;
  Button& doomed = addButton("Doomed", Vector2(300, 500), Vector2(100, 100), gone);
  // The button is destroyed while its own click is running, and the listener after this one is
  // still called. The count is therefore 2: one from addButton's counter and one from the last
  // listener.
  doomed.onClick.addListener([&] { engine_.world.destroy(doomed.object()); });
  doomed.onClick.addListener([&] { ++gone; });
  press(Vector2(350, 550));
  release(Vector2(350, 550));
  EXPECT_EQ(gone, 2);
  // A tap on the same spot afterwards must reach nothing, so the count stays at 2.
  press(Vector2(350, 550));
  release(Vector2(350, 550));
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(engine_.world.find("Canvas/Doomed"), nullptr);
}

TEST_F(ButtonClicks, ButtonsOfANestedCanvasAnswerOnlyToIt) {
  int clicks = 0;
  SceneObject& inner = engine_.world.spawnObject("Popup", &canvasObject_->transform());
  auto& popup = inner.addComponent<Canvas>();
  addButton("Ok", Vector2(0, 0), Vector2(100, 100), clicks, &inner);
  // The outer canvas must not answer for buttons under a nested canvas. If both did, one tap could
  // click the same button twice.
  EXPECT_EQ(canvas_->buttonAt(Vector2(50, 50)), nullptr);
  EXPECT_NE(popup.buttonAt(Vector2(50, 50)), nullptr);
  press(Vector2(50, 50));
  release(Vector2(50, 50));
  EXPECT_EQ(clicks, 1);  // once, though two canvases saw the tap
}

}  // namespace
}  // namespace tall::testing
