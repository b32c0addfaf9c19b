// The pictures an Image can show: each fills its rectangle with real triangles, covers what a
// player would call the picture and leaves its background out (the heart's notch, the tear's
// shoulders, the gap of the broken heart, the cut corners of a rounded panel).
#include "painter_rig.h"

namespace tall::testing {
namespace {

const Color kRed{0.9f, 0.1f, 0.15f, 1.0f};

// Points as fractions of the image's rectangle, from its bottom-left corner.
struct ShapeCase {
  const char* name;
  ImageShape shape;
  std::vector<Vector2> covered;
  std::vector<Vector2> uncovered;
  bool ownColours;  // a picture in its own colours rather than the image's
};

const ShapeCase kShapes[] = {
    {"Rect", ImageShape::Rect, {{0.01f, 0.01f}, {0.99f, 0.99f}, {0.5f, 0.5f}}, {}, false},
    {"Custom", ImageShape::Custom, {{0.01f, 0.99f}, {0.5f, 0.5f}}, {}, false},
    {"Heart", ImageShape::Heart, {{0.5f, 0.5f}, {0.25f, 0.8f}, {0.75f, 0.8f}, {0.5f, 0.08f}},
     {{0.5f, 0.92f}, {0.03f, 0.05f}, {0.97f, 0.05f}, {0.03f, 0.97f}}, false},
    {"BrokenHeart", ImageShape::BrokenHeart, {{0.25f, 0.7f}, {0.75f, 0.7f}, {0.4f, 0.3f}},
     {{0.5f, 0.9f}, {0.5f, 0.6f}, {0.03f, 0.05f}, {0.97f, 0.05f}}, false},
    {"Tear", ImageShape::Tear, {{0.5f, 0.25f}, {0.5f, 0.85f}, {0.1f, 0.3f}},
     {{0.1f, 0.9f}, {0.9f, 0.9f}, {0.03f, 0.03f}, {0.97f, 0.03f}}, false},
    {"Giraffe", ImageShape::Giraffe, {{0.3f, 0.2f}, {0.66f, 0.68f}, {0.4f, 0.02f}},
     {{0.95f, 0.95f}, {0.95f, 0.05f}, {0.02f, 0.95f}}, true},
    {"Bush", ImageShape::Bush, {{0.5f, 0.5f}, {0.1f, 0.4f}, {0.9f, 0.4f}, {0.5f, 0.02f}},
     {{0.03f, 0.97f}, {0.97f, 0.97f}}, true},
    {"Banner", ImageShape::Banner, {{0.5f, 0.6f}, {0.05f, 0.1f}, {0.95f, 0.1f}},
     {{0.5f, 0.05f}, {0.02f, 0.95f}, {0.02f, 0.3f}}, true},
};

class Picture : public PainterRig {
 protected:
  // A 300 x 200 unit picture at (100, 200): 600 x 400 pixels on the phone.
  Image& picture(ImageShape shape) { return addImage("Picture", Vector2(100, 200), Vector2(300, 200), kRed, shape); }
  static Vector2 at(Vector2 fraction) { return Vector2(200, 400) + fraction * Vector2(600, 400); }
};

class Shape : public Picture, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shape, FillsItsRectangleWithRealTriangles) {
  const ShapeCase& c = GetParam();
  picture(c.shape);
  paint();
  const auto tris = trianglesOf(list_);
  ASSERT_FALSE(tris.empty());
  for (const Triangle& t : tris) {
    EXPECT_GT(std::abs(signedArea(t)), 1e-3f);
    for (const UiVertex& v : t) {
      EXPECT_GE(v.position.x, 200 - 1e-3f);
      EXPECT_LE(v.position.x, 800 + 1e-3f);
      EXPECT_GE(v.position.y, 400 - 1e-3f);
      EXPECT_LE(v.position.y, 800 + 1e-3f);
      if (!c.ownColours) {
        EXPECT_EQ(v.color, kRed);
      }
    }
  }
  // Stretched to its rectangle: the picture reaches every edge.
  const Bounds b = boundsOf(tris);
  EXPECT_NEAR(b.min.x, 200, 1.0f);
  EXPECT_NEAR(b.max.x, 800, 1.0f);
  EXPECT_NEAR(b.min.y, 400, 1.0f);
  EXPECT_NEAR(b.max.y, 800, 1.0f);
}

TEST_P(Shape, CoversThePictureAndNotItsBackground) {
  const ShapeCase& c = GetParam();
  picture(c.shape);
  paint();
  const auto tris = trianglesOf(list_);
  for (Vector2 p : c.covered) EXPECT_TRUE(covers(tris, at(p))) << p.x << ", " << p.y;
  for (Vector2 p : c.uncovered) EXPECT_FALSE(covers(tris, at(p))) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Pictures, Shape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Picture, TheBrokenHeartsHalvesStandApartAllTheWayUp) {
  picture(ImageShape::BrokenHeart);
  paint();
  const auto tris = trianglesOf(list_);
  // Across each row of the heart's body: in the left half, out in the crack, in the right half.
  for (float y : {0.2f, 0.4f, 0.6f, 0.75f}) {
    std::string pattern;
    for (float x = 0.02f; x < 1.0f; x += 0.005f) {
      const char here = covers(tris, at(Vector2(x, y))) ? '#' : '.';
      if (pattern.empty() || pattern.back() != here) pattern += here;
    }
    EXPECT_EQ(pattern.find("#.#"), pattern.find('#')) << "row " << y << ": " << pattern;
    EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '#'), 2) << "row " << y << ": " << pattern;
  }
}

TEST_F(Picture, TheGiraffeIsYellowWithDarkerPatchesAndADarkEye) {
  Image& image = picture(ImageShape::Giraffe);
  image.color = Color(1.0f);
  paint();
  const auto tris = trianglesOf(list_);
  const auto luminance = [](Color c) { return 0.3f * c.x + 0.6f * c.y + 0.1f * c.z; };
  // Drawn on a 100 x 100 grid whose picture spans x 23..94 and y 0..95.
  const auto grid = [&](float x, float y) { return at(Vector2((x - 23.0f) / 71.0f, y / 95.0f)); };
  const auto neck = colourAt(tris, grid(45, 20));
  const auto patch = colourAt(tris, grid(38, 10));
  const auto eye = colourAt(tris, grid(68, 69));
  ASSERT_TRUE(neck && patch && eye);
  EXPECT_GT(neck->x, neck->z + 0.4f);  // warm yellow: much more red than blue
  EXPECT_GT(neck->y, neck->z + 0.3f);
  EXPECT_LT(luminance(*patch), luminance(*neck) - 0.1f);
  EXPECT_LT(luminance(*eye), 0.2f);

  // The image's colour tints the whole picture.
  image.color = Color(0.5f, 0.5f, 0.5f, 0.5f);
  paint();
  const auto tinted = colourAt(trianglesOf(list_), grid(45, 20));
  ASSERT_TRUE(tinted);
  EXPECT_NEAR(tinted->x, neck->x * 0.5f, 1e-5f);
  EXPECT_NEAR(tinted->w, 0.5f, 1e-5f);
}

TEST_F(Picture, TheBushIsGreenWherePlayersSeeIt) {
  picture(ImageShape::Bush).color = Color(1.0f);
  paint();
  const auto tris = trianglesOf(list_);
  for (Vector2 p : {Vector2(0.5f, 0.5f), Vector2(0.2f, 0.3f), Vector2(0.8f, 0.7f), Vector2(0.4f, 0.1f)}) {
    const auto c = colourAt(tris, at(p));
    ASSERT_TRUE(c) << p.x << ", " << p.y;
    EXPECT_GT(c->y, c->x);
    EXPECT_GT(c->y, c->z);
  }
}

// A 200 x 100 unit panel at (100, 200) on the phone (2 pixels per unit).
class RoundedPanel : public PainterRig {
 protected:
  std::vector<Triangle> paintPanel(float radius) {
    addImage("Panel", Vector2(100, 200), Vector2(200, 100), kRed, ImageShape::RoundedRect).cornerRadius = radius;
    paint();
    return trianglesOf(list_, kRed);
  }
  static Vector2 units(float x, float y) { return 2.0f * (Vector2(100, 200) + Vector2(x, y)); }
};

TEST_F(RoundedPanel, CutsItsCornersByTheRadiusInCanvasUnits) {
  const auto tris = paintPanel(20);
  // The arc passes 20 * (sqrt 2 - 1) = 8.3 units from each corner along the diagonal.
  const float d = 1.0f / std::sqrt(2.0f);
  for (Vector2 corner : {Vector2(0, 0), Vector2(200, 0), Vector2(200, 100), Vector2(0, 100)}) {
    const Vector2 inward(corner.x == 0 ? d : -d, corner.y == 0 ? d : -d);
    EXPECT_FALSE(covers(tris, units(corner.x + inward.x * 6, corner.y + inward.y * 6)));
    EXPECT_TRUE(covers(tris, units(corner.x + inward.x * 11, corner.y + inward.y * 11)));
  }
  // The straight edges run to within the radius of each corner.
  EXPECT_TRUE(covers(tris, units(21, 0.5f)));
  EXPECT_TRUE(covers(tris, units(199.5f, 79)));
  for (const Triangle& t : tris) EXPECT_GT(std::abs(signedArea(t)), 1e-3f);
}

TEST_F(RoundedPanel, ARadiusBeyondHalfTheShortSideGivesRoundEnds) {
  const auto tris = paintPanel(1000);
  EXPECT_TRUE(covers(tris, units(1, 50)));
  EXPECT_FALSE(covers(tris, units(3, 70)));  // outside the round end of radius 50 about (50, 50)
  EXPECT_TRUE(covers(tris, units(100, 0.5f)));
  for (const Triangle& t : tris) EXPECT_GT(std::abs(signedArea(t)), 1e-3f);
}

TEST_F(RoundedPanel, ANoRadiusPanelIsAPlainRectangle) {
  const auto tris = paintPanel(0);
  EXPECT_EQ(tris.size(), 2u);
  EXPECT_TRUE(covers(tris, units(0.2f, 0.2f)));
}

}  // namespace
}  // namespace tall::testing
