// The screen's safe area in the UI: the safe rectangle of a screen and its insets, rectangles that
// keep to it while their neighbours still fill the screen, clicks where the safe layout put a
// button, and the Expand scale that fits the whole reference layout on any aspect.
#include "canvas_rig.h"

#include <cmath>
#include <limits>

namespace tall::testing {
namespace {

struct SafeRectCase {
  const char* name;
  Vector2 screen;
  SafeInsets insets;
  Vector2 min, max;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();

const SafeRectCase kSafeRects[] = {
    {"None", {1080, 2400}, {}, {0, 0}, {1080, 2400}},
    {"NotchAndHomeBar", {1170, 2532}, {0, 0, 141, 102}, {0, 102}, {1170, 2391}},
    {"AllSides", {1000, 2000}, {10, 20, 30, 40}, {10, 40}, {980, 1970}},
    // Nonsense insets count as none; insets that meet or cross leave an empty strip where they meet.
    {"NegativeAndNan", {1000, 2000}, {-5, kNan, std::numeric_limits<float>::infinity(), 0}, {0, 0}, {1000, 2000}},
    {"Crossing", {1000, 2000}, {800, 400, 1500, 1500}, {700, 1000}, {700, 1000}},
};

class SafeRectOf : public ::testing::TestWithParam<SafeRectCase> {};

TEST_P(SafeRectOf, IsTheScreenLessItsInsets) {
  const SafeRectCase& c = GetParam();
  const SafeRect r = safeRectOf(c.screen, c.insets);
  EXPECT_EQ(r.min, c.min);
  EXPECT_EQ(r.max, c.max);
}

INSTANTIATE_TEST_SUITE_P(Screens, SafeRectOf, ::testing::ValuesIn(kSafeRects),
                         [](const auto& info) { return std::string(info.param.name); });

// A notched phone at twice the reference: 1080x1920 pixels, 100 px of notch, 60 of home bar.
constexpr Vector2 kScreen{1080, 1920};
constexpr SafeInsets kNotch{0, 0, 100, 60};

class SafeAreaRig : public CanvasRig {
 protected:
  SafeAreaRig() {
    engine_.input.setScreenSize(kScreen);
    engine_.input.setSafeInsets(kNotch);
  }
  // A rectangle stretched over the whole canvas.
  RectTransform& addPanel(const std::string& name, bool safe, SceneObject* parent = nullptr) {
    SceneObject& o = addRect(name, Vector2(0), Vector2(0), parent);
    auto& r = *o.getComponent<RectTransform>();
    r.anchorMax = Vector2(1.0f);
    r.safeArea = safe;
    return r;
  }
};

TEST_F(SafeAreaRig, ASafePanelKeepsOffTheNotchAndHomeBarWhileAPlainOneFillsTheScreen) {
  RectTransform& backdrop = addPanel("Backdrop", false);
  RectTransform& screen = addPanel("Screen", true);
  EXPECT_EQ(backdrop.screenRect().min, Vector2(0, 0));
  EXPECT_EQ(backdrop.screenRect().max(), kScreen);
  EXPECT_EQ(screen.screenRect().min, Vector2(0, 60));
  EXPECT_EQ(screen.screenRect().max(), Vector2(1080, 1820));

  // A corner button inside the safe screen sits below the notch, at the canvas's scale (2).
  SceneObject& mute = addRect("Mute", Vector2(0), Vector2(100, 40), &screen.object());
  auto& m = *mute.getComponent<RectTransform>();
  m.anchorMin = m.anchorMax = m.pivot = Vector2(1.0f);
  m.anchoredPosition = Vector2(-10, -10);
  EXPECT_EQ(m.screenRect().max(), Vector2(1080 - 20, 1820 - 20));
  // The same rectangle laid out for a screen without insets.
  EXPECT_EQ(m.screenRect(kScreen).max(), Vector2(1080 - 20, 1920 - 20));

  // A child marked safe inside an already safe parent is cut no further.
  RectTransform& inner = addPanel("Inner", true, &screen.object());
  EXPECT_EQ(inner.screenRect().min, screen.screenRect().min);
  EXPECT_EQ(inner.screenRect().max(), screen.screenRect().max());
}

TEST_F(SafeAreaRig, APanelPartlyUnderTheNotchIsCutToTheSafePartAndOneWhollyUnderItToNothing) {
  SceneObject& bar = addRect("TopBar", Vector2(0, -150), Vector2(540, 150));  // canvas y 810..960
  auto& r = *bar.getComponent<RectTransform>();
  r.anchorMin = Vector2(0, 1);
  r.anchorMax = Vector2(1, 1);
  r.pivot = Vector2(0);
  r.sizeDelta = Vector2(0, 150);
  RectTransform& cut = addPanel("Cut", true, &bar);
  EXPECT_EQ(cut.screenRect().min, Vector2(0, 1620));
  EXPECT_EQ(cut.screenRect().max(), Vector2(1080, 1820));

  r.anchoredPosition = Vector2(0, -40);  // canvas y 920..960 in pixels 1840..1920: all under the notch
  r.sizeDelta = Vector2(0, 40);
  const ScreenRect gone = cut.screenRect();
  EXPECT_EQ(gone.size.y, 0.0f);
  EXPECT_GE(gone.min.y, 1840.0f);
}

TEST_F(SafeAreaRig, AButtonIsClickedWhereTheSafeLayoutDrewIt) {
  RectTransform& screen = addPanel("Screen", true);
  int clicks = 0;
  addButton("Play", Vector2(170, 0), Vector2(200, 50), clicks, &screen.object());  // bottom, centred
  // Pixels 0..100 above the bottom edge hold the button without insets; with them it sits 60 higher.
  press(Vector2(540, 30));
  release(Vector2(540, 30));
  EXPECT_EQ(clicks, 0);
  press(Vector2(540, 130));
  release(Vector2(540, 130));
  EXPECT_EQ(clicks, 1);
}

struct ExpandCase {
  const char* name;
  Vector2 screen;
  SafeInsets insets;
  float scale;
};

const ExpandCase kExpands[] = {
    {"Reference", {540, 960}, {}, 1.0f},
    {"TallerPhone", {1080, 2400}, {}, 2.0f},             // the width decides
    {"WiderColumn", {450, 600}, {}, 0.625f},              // the height decides
    {"NotchMakesItShort", {1080, 1920}, {0, 0, 160, 0}, 1.8333333f},  // 1760 safe pixels of 960 units
};

class ExpandScale : public CanvasRig, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandScale, FitsTheWholeReferenceInsideTheSafeArea) {
  const ExpandCase& c = GetParam();
  canvas_->scaleMode = CanvasScaleMode::Expand;
  canvas_->match = 1.0f;  // no part in Expand
  EXPECT_NEAR(canvas_->scaleFactor(c.screen, c.insets), c.scale, 1e-5f);
  const SafeRect safe = safeRectOf(c.screen, c.insets);
  EXPECT_LE(540.0f * c.scale, safe.max.x - safe.min.x + 1e-3f);
  EXPECT_LE(960.0f * c.scale, safe.max.y - safe.min.y + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, ExpandScale, ::testing::ValuesIn(kExpands),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall::testing
