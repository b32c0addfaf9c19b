// The UI painter's walk over a world: which images it draws, where (through anchors, pivots,
// turns and scales), in which order, and what it leaves out (hidden screens, disabled parts).
#include "painter_rig.h"

#include <functional>

namespace tall::testing {
namespace {

// Each test builds a small canvas world through the shared rig, paints it into a draw list and
// reads the triangles back by colour, so the flat colours here act as labels telling one image
// from another. Positions are given in canvas units from the bottom-left corner and checked in
// pixels, two to a unit on the phone screen. Several tests paint twice around one change, which
// also shows that the painter reads the world afresh and leaves nothing over from the earlier
// list.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1};

// The turn and scale apply to the image itself, while the parent's turn applies to the panel
// around it; in the last case 10 and 45 degrees add up to 55 on screen.
struct PlacementCase {
  const char* name;
  float turnDegrees;
  Vector2 scale;
  float parentTurnDegrees;
};

class ImagePlacement : public PainterRig, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ImagePlacement, ARectImageCoversExactlyItsRectangle) {
  const PlacementCase& c = GetParam();
  SceneObject& parent = addRect("Panel", Vector2(100, 300), Vector2(300, 300));
  parent.transform().setLocalEulerAngles(Vector3(0, 0, c.parentTurnDegrees));
  Image& image = addImage("Bar", Vector2(40, 60), Vector2(200, 80), kRed, ImageShape::Rect, &parent);
  RectTransform& rect = rectOf(image);
  // An off-centre pivot, 50 units from the left and 40 from the bottom of the 200 x 80 bar, so
  // turning or scaling about any other point would shift the result and fail the bounds below.
  rect.pivot = Vector2(0.25f, 0.5f);
  image.object().transform().setLocalEulerAngles(Vector3(0, 0, c.turnDegrees));
  image.object().transform().setLocalScale(Vector3(c.scale, 1.0f));
  paint();

  const auto tris = trianglesOf(list_, kRed);
  ASSERT_FALSE(tris.empty());
  const ScreenRect expected = rect.screenRect(kPhone);
  const Bounds got = boundsOf(tris);
  EXPECT_NEAR(got.min.x, expected.min.x, 1e-2f);
  EXPECT_NEAR(got.min.y, expected.min.y, 1e-2f);
  EXPECT_NEAR(got.max.x, expected.max().x, 1e-2f);
  EXPECT_NEAR(got.max.y, expected.max().y, 1e-2f);

  // No gaps and no overlaps: the triangles add up to the turned rectangle's area.
  const RectFrame f = rect.frame(kPhone);
  float area = 0.0f;
  for (const Triangle& t : tris) area += std::abs(signedArea(t));
  // The determinant is the number of pixels per square unit. Unscaled, that is 2 * 2 = 4, giving 4
  // * 200 * 80 = 64000; scaled by 1.5 and 0.5 it is 3, giving 48000. An overlap would raise the
  // sum and a gap would lower it, neither of which the bounds alone would show.
  EXPECT_NEAR(area, std::abs(glm::determinant(f.axes)) * f.rectSize.x * f.rectSize.y, 1e-2f * area);

  // Just inside each corner is covered, just outside is not.
  const auto at = [&](Vector2 fraction, Vector2 nudgeUnits) {
    // The nudge is added before the axes are applied, so it turns and scales along with the
    // rectangle.
    return f.origin + f.axes * (f.rectMin + fraction * f.rectSize + nudgeUnits);
  };
  for (Vector2 corner : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
    // Corner (0, 0) gives (1, 1) and corner (1, 0) gives (-1, 1).
    const Vector2 inward = (Vector2(0.5f) - corner) * 2.0f;  // one unit towards the middle on each axis
    EXPECT_TRUE(covers(tris, at(corner, inward))) << corner.x << "," << corner.y;
    EXPECT_FALSE(covers(tris, at(corner, -inward))) << corner.x << "," << corner.y;
  }
  EXPECT_TRUE(covers(tris, at(Vector2(0.5f), Vector2(0))));
}

INSTANTIATE_TEST_SUITE_P(Placements, ImagePlacement,
                         ::testing::Values(PlacementCase{"Plain", 0, {1, 1}, 0}, PlacementCase{"Turned", 30, {1, 1}, 0},
                                           PlacementCase{"Grown", 0, {1.5f, 0.5f}, 0},
                                           PlacementCase{"TurnedAndGrown", -75, {0.5f, 2}, 0},
                                           PlacementCase{"InATurnedPanel", 10, {1, 1}, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterRig, AnImageWithoutARectTransformFillsTheRectangleItSitsIn) {
  SceneObject& panel = addRect("Panel", Vector2(10, 20), Vector2(100, 50));
  world_.spawnObject("Fill", &panel.transform()).addComponent<Image>().color = kGreen;
  canvasObject_->addComponent<Image>().color = kBlue;  // the canvas's own image: the whole screen
  paint();
  const Bounds fill = boundsOf(trianglesOf(list_, kGreen));
  // The panel's units double into pixels: (10, 20) becomes (20, 40), and the far corner (110, 70)
  // becomes (220, 140).
  EXPECT_NEAR(fill.min.x, 20, 1e-3f);
  EXPECT_NEAR(fill.min.y, 40, 1e-3f);
  EXPECT_NEAR(fill.max.x, 220, 1e-3f);
  EXPECT_NEAR(fill.max.y, 140, 1e-3f);
  const Bounds screen = boundsOf(trianglesOf(list_, kBlue));
  EXPECT_EQ(screen.min, Vector2(0));
  EXPECT_NEAR(screen.max.x, kPhone.x, 1e-3f);
  EXPECT_NEAR(screen.max.y, kPhone.y, 1e-3f);
}

TEST_F(PainterRig, ShapesSampleTheAtlasWhiteTexel) {
  addImage("Panel", Vector2(0), Vector2(50), kRed, ImageShape::RoundedRect).cornerRadius = 10;
  addImage("Heart", Vector2(60, 0), Vector2(50), kRed, ImageShape::Heart);
  paint();
  // Without this check an empty list would pass the loop below untested.
  ASSERT_FALSE(list_.vertices.empty());
  const FontAtlas& atlas = *list_.atlas;
  for (const UiVertex& v : list_.vertices) {
    // Truncating uv times size gives the texel's column and row; pixels are stored row by row, one
    // byte each. Full coverage there leaves a shape's vertex colour undimmed.
    const int x = int(v.uv.x * float(atlas.width)), y = int(v.uv.y * float(atlas.height));
    ASSERT_EQ(atlas.pixels[size_t(y) * size_t(atlas.width) + size_t(x)], 255);
  }
}

// ---- What is left out ----

class HiddenParts : public PainterRig {
 protected:
  // Red sits inside the screen and green directly on the canvas, so green shows whether hiding
  // something took away more than it should.
  HiddenParts() {
    screen_ = &addRect("Screen", Vector2(0), Vector2(540, 960));
    panel_ = &addImage("Panel", Vector2(50), Vector2(100), kRed, ImageShape::Rect, screen_);
    addImage("Other", Vector2(300), Vector2(100), kGreen);
  }
  SceneObject* screen_ = nullptr;
  Image* panel_ = nullptr;
};

struct HideCase {
  const char* name;
  std::function<void(World&, SceneObject& screen, Image& panel, Canvas& canvas)> hide;
  // False only for the cases that switch off the canvas itself, since green hangs from it too.
  bool otherStillShows;
};

class HiddenPart : public HiddenParts, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HiddenPart, DrawsNothingOfIt) {
  paint();
  // Proves red was drawn to begin with, so its absence later can only come from the hiding step.
  ASSERT_FALSE(trianglesOf(list_, kRed).empty());
  GetParam().hide(world_, *screen_, *panel_, *canvas_);
  // Nothing runs between the hiding step and this paint, so an object handed to destroy must
  // vanish from the picture at once.
  paint();
  EXPECT_TRUE(trianglesOf(list_, kRed).empty());
  EXPECT_EQ(trianglesOf(list_, kGreen).empty(), !GetParam().otherStillShows);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HiddenPart,
    ::testing::Values(
        HideCase{"ScreenInactive", [](World&, SceneObject& s, Image&, Canvas&) { s.setActive(false); }, true},
        HideCase{"ImageObjectInactive", [](World&, SceneObject&, Image& p, Canvas&) { p.object().setActive(false); }, true},
        HideCase{"ImageDisabled", [](World&, SceneObject&, Image& p, Canvas&) { p.setEnabled(false); }, true},
        HideCase{"ImageBeingDestroyed", [](World& w, SceneObject&, Image& p, Canvas&) { w.destroy(p); }, true},
        HideCase{"ScreenBeingDestroyed", [](World& w, SceneObject& s, Image&, Canvas&) { w.destroy(s); }, true},
        HideCase{"CanvasDisabled", [](World&, SceneObject&, Image&, Canvas& c) { c.setEnabled(false); }, false},
        HideCase{"CanvasInactive", [](World&, SceneObject&, Image&, Canvas& c) { c.object().setActive(false); }, false},
        HideCase{"MovedOutOfTheCanvas",
                 [](World&, SceneObject& s, Image&, Canvas&) { s.transform().setParent(nullptr, false); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiddenParts, ScreensSwitchedOffAndOnShowOnlyTheActiveOne) {
  SceneObject& win = addRect("Win", Vector2(0), Vector2(540, 960));
  addImage("WinPanel", Vector2(20), Vector2(500, 300), kBlue, ImageShape::RoundedRect, &win);
  win.setActive(false);
  paint();
  EXPECT_FALSE(trianglesOf(list_, kRed).empty());
  EXPECT_TRUE(trianglesOf(list_, kBlue).empty());

  screen_->setActive(false);
  win.setActive(true);
  paint();
  EXPECT_TRUE(trianglesOf(list_, kRed).empty());
  EXPECT_FALSE(trianglesOf(list_, kBlue).empty());
}

TEST(UiPainterWorld, AWorldWithoutUiPaintsAnEmptyListAndClearsTheOldOne) {
  World world;
  world.spawnObject("Ground").addComponent<Image>();  // not under a canvas: not UI
  UiPainter painter;
  UiDrawList list;
  // A stale triangle with its command, which the paint must remove even though it has nothing to
  // draw.
  list.vertices.resize(3);
  list.indices = {0, 1, 2};
  list.commands.push_back(UiDrawCommand{0, 3});
  painter.paint(world, kPhone, list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.vertices.empty());
  EXPECT_TRUE(list.commands.empty());
  // The list points at the painter's own atlas, and does so even when it is empty.
  EXPECT_EQ(list.atlas, &painter.atlas());
}

// ---- Order ----

TEST_F(PainterRig, DrawsParentsBeforeChildrenAndChildrenInOrder) {
  SceneObject& parent = addImage("Parent", Vector2(0), Vector2(400), kRed).object();
  SceneObject& first = addImage("First", Vector2(10), Vector2(300), kGreen, ImageShape::Rect, &parent).object();
  addImage("Grandchild", Vector2(10), Vector2(100), kBlue, ImageShape::Heart, &first);
  SceneObject& second = addImage("Second", Vector2(20), Vector2(300), kYellow, ImageShape::Rect, &parent).object();
  paint();
  const int r = firstTriangleWith(list_, kRed), g = firstTriangleWith(list_, kGreen), b = firstTriangleWith(list_, kBlue),
            y = firstTriangleWith(list_, kYellow);
  // Checking red alone is enough: the chain of comparisons below then puts the other three above
  // zero as well.
  ASSERT_GE(r, 0);
  EXPECT_LT(r, g);
  EXPECT_LT(g, b);
  // The grandchild comes before the second child, so a whole branch is finished before its next
  // sibling starts.
  EXPECT_LT(b, y);
  // Where the two children overlap, the later one is on top.
  EXPECT_EQ(colourAt(trianglesOf(list_), Vector2(500, 500)), kYellow);

  // Only the sibling order changes, so the overlap at pixel (500, 500) must turn from yellow to
  // green.
  second.transform().setAsFirstSibling();
  paint();
  EXPECT_LT(firstTriangleWith(list_, kYellow), firstTriangleWith(list_, kGreen));
  EXPECT_EQ(colourAt(trianglesOf(list_), Vector2(500, 500)), kGreen);
}

TEST_F(PainterRig, CanvasesDrawInTheOrderOfTheirRoots) {
  addImage("Under", Vector2(0), Vector2(100), kRed);
  SceneObject& overlay = world_.spawnObject("Overlay");
  overlay.addComponent<Canvas>();
  SceneObject& o = world_.spawnObject("Over", &overlay.transform());
  auto& r = o.addComponent<RectTransform>();
  // With both anchors on one corner the rectangle does not stretch with its parent, and sizeDelta
  // is its full size.
  r.anchorMin = r.anchorMax = r.pivot = Vector2(0);
  r.sizeDelta = Vector2(100);
  o.addComponent<Image>().color = kBlue;
  paint();
  EXPECT_EQ(colourAt(trianglesOf(list_), Vector2(50, 50)), kBlue);
}

TEST_F(PainterRig, AlphaFadesEveryColourAndKeepsTheirHues) {
  addImage("Panel", Vector2(0), Vector2(100), Color(0.2f, 0.4f, 0.6f, 0.8f), ImageShape::RoundedRect).cornerRadius = 8;
  addImage("Giraffe", Vector2(100, 0), Vector2(100), Color(1.0f), ImageShape::Giraffe);
  paint();
  // A copy, because the next paint refills the same list.
  const std::vector<UiVertex> opaque = list_.vertices;
  paint(kPhone, 0.25f);
  // Must stop the test on a mismatch, as the loop pairs vertices by index.
  ASSERT_EQ(list_.vertices.size(), opaque.size());
  for (size_t i = 0; i < opaque.size(); ++i) {
    // Compared exactly: the fade must not be multiplied into red, green and blue. Only alpha
    // changes, so the panel's 0.8 becomes 0.2.
    EXPECT_EQ(Vector3(list_.vertices[i].color), Vector3(opaque[i].color));
    EXPECT_FLOAT_EQ(list_.vertices[i].color.w, opaque[i].color.w * 0.25f);
  }
}

}  // namespace
}  // namespace tall::testing
