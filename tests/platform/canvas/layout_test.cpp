// Canvas scaling and RectTransform layout: anchors, pivots and offsets at the reference resolution
// and on wider and taller screens, nested rectangles, and turned or grown rectangles.
#include "canvas_rig.h"

#include <cmath>

namespace tall::testing {
namespace {

// The screen is in pixels and `factor` is the expected result, worked out by hand against a
// reference resolution of 540 by 960.
struct ScaleCase {
  Vector2 screen;
  float match;
  float factor;
};

class CanvasScale : public CanvasRig, public ::testing::WithParamInterface<ScaleCase> {};

// Only `match` and the screen vary. The size is handed straight to scaleFactor, so neither the
// engine's input nor a frame is involved.
TEST_P(CanvasScale, FollowsWidthHeightOrALogBlend) {
  const ScaleCase& c = GetParam();
  canvas_->match = c.match;
  EXPECT_NEAR(canvas_->scaleFactor(c.screen), c.factor, 1e-5f);
}

// At 1080x960 the width ratio is 2 and the height ratio 1. Match 0 takes the width (2), match 1
// the height (1), and 0.5 blends the logarithms, giving sqrt(2) where a plain average would give
// 1.5. At 270x480 both ratios are 0.5, so match has no influence.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{{540, 960}, 0.0f, 1.0f}, ScaleCase{{540, 960}, 1.0f, 1.0f},
                                           ScaleCase{{1080, 960}, 0.0f, 2.0f}, ScaleCase{{1080, 960}, 1.0f, 1.0f},
                                           ScaleCase{{1080, 960}, 0.5f, std::sqrt(2.0f)},
                                           ScaleCase{{540, 1920}, 0.0f, 1.0f}, ScaleCase{{540, 1920}, 1.0f, 2.0f},
                                           ScaleCase{{270, 480}, 0.3f, 0.5f},
                                           // Out-of-range match is clamped; nonsense sizes fall back to 1.
                                           ScaleCase{{1080, 960}, 2.0f, 1.0f}, ScaleCase{{0, 960}, 0.0f, 1.0f}));

// The resolution is set between createObject and bringToLife, so the canvas already holds the bad
// value when it comes to life, and the log capture is opened before that to catch the report. One
// zero axis is enough to spoil the resolution, although the other is a valid 960.
TEST_F(CanvasRig, AReferenceResolutionThatIsNotPositiveScalesByOneAndIsReported) {
  LogCapture log(true);
  SceneObject& o = engine_.world.createObject("Broken");
  o.addComponent<Canvas>().referenceResolution = Vector2(0.0f, 960.0f);
  engine_.world.bringToLife(o);
  EXPECT_EQ(o.getComponent<Canvas>()->scaleFactor(Vector2(1080, 1920)), 1.0f);
  EXPECT_TRUE(log.contains("Broken Canvas.referenceResolution"));
}

// Expected rectangles as a part of the screen plus canvas units (times the scale factor), which
// is what anchoring means: the anchors follow the screen, the offsets follow the scale.
struct LayoutCase {
  const char* name;
  // These five values are copied onto the RectTransform as they stand.
  Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  // The expected corner is minOfScreen * screen + minUnits * scale, and the size is built the same
  // way.
  Vector2 minOfScreen, minUnits, sizeOfScreen, sizeUnits;
};

// TopRight shows how the units come about: the pivot is the rectangle's own top-right corner, so
// the minimum lies at -10 - 100 = -110 and -20 - 50 = -70 from the screen's corner. On 1080x960 at
// scale 2 that is pixel (860, 820). In StretchInset the centre pivot splits a sizeDelta of (-40,
// -60) evenly, leaving 20 and 30 units on either side.
const LayoutCase kLayouts[] = {
    {"StretchFull", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}},
    {"StretchInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -60}, {0, 0}, {0, 0}, {20, 30}, {1, 1}, {-40, -60}},
    {"StretchShifted", {0, 0}, {1, 1}, {0, 0}, {-40, 0}, {10, 5}, {0, 0}, {10, 5}, {1, 1}, {-40, 0}},
    {"BottomLeft", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {0, 0}, {10, 20}, {0, 0}, {100, 50}},
    {"TopRight", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}, {1, 1}, {-110, -70}, {0, 0}, {100, 50}},
    {"TopLeftCentrePivot", {0, 1}, {0, 1}, {0.5f, 0.5f}, {100, 50}, {60, -40}, {0, 1}, {10, -65}, {0, 0}, {100, 50}},
    {"Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {0.5f, 0.5f}, {-100, -50}, {0, 0}, {200, 100}},
    {"CentreTopLeftPivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {200, 100}, {0, 0}, {0.5f, 0.5f}, {0, -100}, {0, 0}, {200, 100}},
    {"TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {0, 1}, {0, -80}, {1, 0}, {0, 80}},
    {"LeftColumnHalf", {0, 0.25f}, {0, 0.75f}, {0, 0.5f}, {120, 0}, {16, 0}, {0, 0.25f}, {16, 0}, {0, 0.5f}, {120, 0}},
};

// `match` is set on the canvas, while `scale` enters only the expected numbers, so a wrong scale
// factor shows up as a wrong rectangle.
struct ScreenCase {
  const char* name;
  Vector2 screen;
  float match;
  float scale;
};

// The two Wider rows share one screen and differ only in match, which moves the scale from 2 to 1.
// TallPhone has ratios 2 and 2.5, and match 0 picks the 2.
const ScreenCase kScreens[] = {
    {"Reference", {540, 960}, 0.0f, 1.0f},
    {"WiderByWidth", {1080, 960}, 0.0f, 2.0f},
    {"WiderByHeight", {1080, 960}, 1.0f, 1.0f},
    {"TallerByHeight", {540, 1920}, 1.0f, 2.0f},
    {"TallPhone", {1080, 2400}, 0.0f, 2.0f},
};

// Combine pairs each layout with each screen, so a row added to either table multiplies the cases.
class RectLayout : public CanvasRig, public ::testing::WithParamInterface<std::tuple<LayoutCase, ScreenCase>> {};

TEST_P(RectLayout, ScreenRectFollowsAnchorsPivotAndScale) {
  const auto& [l, s] = GetParam();
  canvas_->match = s.match;
  SceneObject& o = engine_.world.spawnObject("Rect", &canvasObject_->transform());
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = l.anchorMin;
  r.anchorMax = l.anchorMax;
  r.pivot = l.pivot;
  r.sizeDelta = l.sizeDelta;
  r.anchoredPosition = l.anchoredPosition;

  // The screen is passed in here, before the engine's input has been given this size, so the
  // result must come from the argument.
  const ScreenRect got = r.screenRect(s.screen);
  const Vector2 min = l.minOfScreen * s.screen + l.minUnits * s.scale;
  const Vector2 size = l.sizeOfScreen * s.screen + l.sizeUnits * s.scale;
  EXPECT_NEAR(got.min.x, min.x, 1e-3f);
  EXPECT_NEAR(got.min.y, min.y, 1e-3f);
  EXPECT_NEAR(got.size.x, size.x, 1e-3f);
  EXPECT_NEAR(got.size.y, size.y, 1e-3f);
  // The current screen comes from the engine's input.
  engine_.input.setScreenSize(s.screen);
  EXPECT_NEAR(r.screenRect().min.x, min.x, 1e-3f);
  // The overload of contains used here takes no screen, so these checks must follow setScreenSize.
  // The centre must hit, and points one pixel beyond opposite corners must miss.
  EXPECT_TRUE(r.contains(min + size * 0.5f));
  EXPECT_FALSE(r.contains(min - Vector2(1.0f)));
  EXPECT_FALSE(r.contains(min + size + Vector2(1.0f)));
}

INSTANTIATE_TEST_SUITE_P(AnchorsOnScreens, RectLayout,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                           // Test names must be unique and limited to letters, digits and
                           // underscores, which gives names such as TopBar_TallPhone. Keep to that
                           // when naming new rows.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST_F(CanvasRig, ChildRectsLayOutInsideTheirParentsRect) {
  engine_.input.setScreenSize(Vector2(1080, 1920));  // scale 2
  SceneObject& panel = addRect("Panel", Vector2(100, 200), Vector2(300, 400));
  // A plain object in between passes the panel's rectangle through.
  SceneObject& group = engine_.world.spawnObject("Group", &panel.transform());
  SceneObject& inner = engine_.world.spawnObject("Inner", &group.transform());
  auto& r = inner.addComponent<RectTransform>();
  r.anchorMin = Vector2(0.5f, 0.0f);
  r.anchorMax = Vector2(1.0f, 1.0f);
  r.pivot = Vector2(0.0f, 0.0f);
  // With the pivot at the lower left, anchoredPosition moves the near edges in by 10 units, and
  // taking 20 off the size leaves another 10 free at the far edges.
  r.sizeDelta = Vector2(-20, -20);
  r.anchoredPosition = Vector2(10, 10);

  const ScreenRect got = r.screenRect();
  // Panel in pixels: min (200, 400), size (600, 800); the right half, inset by 10 units (20 px).
  EXPECT_NEAR(got.min.x, 200 + 300 + 20, 1e-3f);
  EXPECT_NEAR(got.min.y, 400 + 20, 1e-3f);
  EXPECT_NEAR(got.size.x, 300 - 40, 1e-3f);
  EXPECT_NEAR(got.size.y, 800 - 40, 1e-3f);
}

TEST_F(CanvasRig, RotationAndScaleTurnAndGrowTheRectAboutItsPivot) {
  SceneObject& o = addRect("Bar", Vector2(0), Vector2(200, 40));
  auto* r = o.getComponent<RectTransform>();
  r->anchorMin = r->anchorMax = r->pivot = Vector2(0.5f);
  r->anchoredPosition = Vector2(0);
  o.transform().setLocalEulerAngles(Vector3(0, 0, 90));
  // The middle of a 540x960 screen at scale one. This test sets no screen size, so its numbers
  // rely on the input starting out with that one.
  const Vector2 c(270, 480);

  // screenRect reports the upright box around the turned bar, so 200 by 40 becomes 40 by 200.
  ScreenRect turned = r->screenRect();
  EXPECT_NEAR(turned.size.x, 40, 1e-3f);
  EXPECT_NEAR(turned.size.y, 200, 1e-3f);
  EXPECT_NEAR(turned.center().x, c.x, 1e-3f);
  // The bar reaches 100 from its centre along its length and only 20 across it, so 90 is inside
  // one way and outside the other.
  EXPECT_TRUE(r->contains(c + Vector2(0, 90)));   // along the turned length
  EXPECT_FALSE(r->contains(c + Vector2(90, 0)));  // where the unturned bar lay

  // The turn is undone first so that the scale is measured alone: 200 * 0.5 = 100 and 40 * 2 = 80.
  o.transform().setLocalEulerAngles(Vector3(0));
  o.transform().setLocalScale(Vector3(0.5f, 2.0f, 1.0f));
  ScreenRect grown = r->screenRect();
  EXPECT_NEAR(grown.size.x, 100, 1e-3f);
  EXPECT_NEAR(grown.size.y, 80, 1e-3f);
  EXPECT_NEAR(grown.center().y, c.y, 1e-3f);
  // 60 lies beyond the shrunken half width of 50 but within the original 100, so contains must
  // take the scale into account.
  EXPECT_FALSE(r->contains(c + Vector2(60, 0)));

  // A child follows its parent's turn.
  o.transform().setLocalScale(Vector3(1.0f));
  o.transform().setLocalEulerAngles(Vector3(0, 0, 90));
  SceneObject& tip = addRect("Tip", Vector2(0), Vector2(20, 20), &o);
  auto* t = tip.getComponent<RectTransform>();
  // Unturned, this anchor is 100 to the right of the bar's centre. The parent's quarter turn
  // carries it to 100 above, hence c.y + 100 below.
  t->anchorMin = t->anchorMax = Vector2(1.0f, 0.5f);  // the bar's right end
  t->pivot = Vector2(0.5f);
  t->anchoredPosition = Vector2(0);
  EXPECT_NEAR(t->screenRect().center().x, c.x, 1e-3f);
  EXPECT_NEAR(t->screenRect().center().y, c.y + 100, 1e-3f);

  // A zero scale on one axis leaves no area, so even the centre must miss.
  o.transform().setLocalScale(Vector3(0.0f, 1.0f, 1.0f));
  EXPECT_FALSE(r->contains(c));  // squashed flat: nothing to touch
}

// There is no engine and so no input to ask, which is why the screen size is passed in. Stretched
// anchors with a zero sizeDelta must then give exactly that screen.
TEST(RectTransformAlone, WithoutACanvasTheScreenIsTheRootAtScaleOne) {
  World world;
  SceneObject& o = world.spawnObject("Loose");
  auto& r = o.addComponent<RectTransform>();
  r.anchorMin = Vector2(0);
  r.anchorMax = Vector2(1);
  r.sizeDelta = Vector2(0);
  const ScreenRect got = r.screenRect(Vector2(800, 600));
  EXPECT_EQ(got.min, Vector2(0));
  EXPECT_EQ(got.size, Vector2(800, 600));
}

}  // namespace
}  // namespace tall::testing
