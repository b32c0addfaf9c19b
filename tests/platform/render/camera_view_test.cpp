/*
 * Checks the way from a camera pose to pixels on the screen, and what a gathered frame holds when
 * the camera is good, unusable or absent. Expected pixels come from hand-written axes and plain
 * trigonometry, not from the view's own matrices. The winding test ties the same projection to the
 * facing rule that culling relies on. The last test checks that bounds moved by a model matrix
 * still enclose the whole box.
 */
#include "render_rig.h"

#include <cmath>

namespace tall::testing {
namespace {

using CameraViewTest = RenderRig;

// The camera's own axes written out by hand for each pose, so a fault in the handedness of the
// view (a mirrored picture, a camera looking backwards) cannot hide behind the same math.
struct Pose {
  const char* name;
  Vector3 euler;
  Vector3 forward, right, up;
};

// With y up, the right axis is up cross forward in every row: for a camera facing +x it is (0, 0,
// -1). A new pose must keep to this or it describes a mirrored camera.
const Pose kPoses[] = {
    {"straight along +z", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {"yawed +90: along +x", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"looking down the run (-x)", {0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {"pitched 90 down", {90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

TEST_F(CameraViewTest, PointsLandOnThePixelsTheCameraFramesThemAt) {
  const Vector3 eye(3.0f, 2.0f, -4.0f);
  const float distance = 10.0f;
  // Half the field of view, 30 degrees, at distance 10 gives 10 * 0.577 = 5.77, the height at
  // which a point touches the upper edge of the picture.
  const float halfHeight = distance * std::tan(30.0f * kDegToRad);  // 60 degrees vertical
  for (const Vector2 screen : {kPortrait, Vector2(960.0f, 540.0f)}) {
    const float halfWidth = halfHeight * screen.x / screen.y;
    for (const Pose& pose : kPoses) {
      SCOPED_TRACE(std::string(pose.name) + (screen.x < screen.y ? ", portrait" : ", landscape"));
      const CameraView view = makeCameraView(eye, eulerToRotation(pose.euler), 60.0f, 0.1f, 100.0f, screen.x / screen.y);
      ASSERT_TRUE(view.valid);
      const Vector3 ahead = eye + pose.forward * distance;
      // Pixels start at the lower left with y upwards, so a point at the upper edge has y =
      // screen.y. The last case goes half way down and half way right, to 0.25 of the height and
      // 0.75 of the width.
      const struct {
        Vector3 world;
        Vector2 pixel;
      } cases[] = {
          {ahead, screen * 0.5f},
          {ahead + pose.right * halfWidth, {screen.x, screen.y * 0.5f}},
          {ahead - pose.right * halfWidth, {0.0f, screen.y * 0.5f}},
          {ahead + pose.up * halfHeight, {screen.x * 0.5f, screen.y}},
          {ahead - pose.up * halfHeight * 0.5f + pose.right * halfWidth * 0.5f, {screen.x * 0.75f, screen.y * 0.25f}},
      };
      for (const auto& c : cases) {
        // Starts outside the screen, so a call that returned true without writing the pixel could
        // not match by chance.
        Vector2 pixel(-1.0f);
        ASSERT_TRUE(worldToScreen(view, c.world, screen, pixel));
        EXPECT_NEAR(pixel.x, c.pixel.x, 0.01f);
        EXPECT_NEAR(pixel.y, c.pixel.y, 0.01f);
      }
      Vector2 pixel;
      // Dividing by the negative depth of such a point would mirror it back onto the screen as if
      // it were visible.
      EXPECT_FALSE(worldToScreen(view, eye - pose.forward * 5.0f, screen, pixel)) << "behind the camera";
      // The depth is 0 here, so there is nothing to divide by.
      EXPECT_FALSE(worldToScreen(view, eye + pose.right * 5.0f, screen, pixel)) << "level with the camera";
      EXPECT_TRUE(approxEqual(view.forward, pose.forward));
      EXPECT_TRUE(approxEqual(view.right, pose.right));
      EXPECT_TRUE(approxEqual(view.up, pose.up));
    }
  }
}

TEST_F(CameraViewTest, TheMainCameraFramesTheFrame) {
  camera({0.0f, 2.0f, -10.0f}, identityRotation(), 40.0f);
  SceneObject& other = world().spawnObject("Other Camera");
  // Far off to the side, so framing with the wrong camera would move the pixel checked below.
  other.transform().setPosition({50.0f, 0.0f, 0.0f});
  other.addComponent<Camera>();  // not the main one
  const RenderFrame frame = gather();
  ASSERT_TRUE(frame.camera.valid);
  EXPECT_EQ(frame.screenSize, kPortrait);
  Vector2 pixel;
  // The point is 10 ahead and 10 * tan(20) = 3.64 above the camera, exactly on the upper edge for
  // a field of view of 40, so it lands in the middle of the top row at (270, 960).
  ASSERT_TRUE(worldToScreen(frame.camera, {0.0f, 2.0f + 10.0f * std::tan(20.0f * kDegToRad), 0.0f}, kPortrait, pixel));
  EXPECT_NEAR(pixel.x, 270.0f, 0.01f);
  EXPECT_NEAR(pixel.y, 960.0f, 0.01f) << "the field of view is vertical, in degrees";
  EXPECT_FLOAT_EQ(frame.camera.nearClip, 0.1f);
  EXPECT_FLOAT_EQ(frame.camera.farClip, 500.0f);
}

// The GL backend culls by the turn of faces on the screen; a mirrored view would show the insides.
TEST_F(CameraViewTest, FrontFacesLandClockwiseOnTheScreen) {
  const Mesh cube = box(Vector3(1.0f));
  // Beyond the cube's half size of 0.5 on all three axes, so exactly three faces are visible and
  // none is seen edge-on, where the turn would be near zero.
  const Vector3 eye(0.8f, 1.5f, -4.0f);
  const CameraView view = makeCameraView(eye, lookRotation(-eye), 60.0f, 0.1f, 100.0f, kPortrait.x / kPortrait.y);
  int facing = 0, away = 0;
  for (size_t i = 0; i < cube.indices.size(); i += 3) {
    const Vector3 a = cube.positions[cube.indices[i]];
    const Vector3 b = cube.positions[cube.indices[i + 1]];
    const Vector3 c = cube.positions[cube.indices[i + 2]];
    Vector2 pa, pb, pc;
    ASSERT_TRUE(worldToScreen(view, a, kPortrait, pa) && worldToScreen(view, b, kPortrait, pb) &&
                worldToScreen(view, c, kPortrait, pc));
    const Vector2 ab = pb - pa, ac = pc - pa;
    const float turn = ab.x * ac.y - ab.y * ac.x;  // positive: counter-clockwise with y up
    // Decides facing in the world, from the triangle's winding and the direction to the eye,
    // without using the projection under test.
    const bool faces = glm::dot(glm::cross(b - a, c - a), eye - a) > 0.0f;
    (faces ? facing : away) += 1;
    // If front faces are to be clockwise, a facing triangle needs a negative turn and one facing
    // away a positive turn; if the constant is false, both are swapped. Either way each triangle
    // is checked, not just the visible ones.
    EXPECT_EQ(turn < 0.0f, faces == kFrontFacesClockwiseOnScreen) << "triangle " << i / 3;
  }
  EXPECT_EQ(facing, 6) << "three faces of the cube face the camera";
  EXPECT_EQ(away, 6);
}

TEST_F(CameraViewTest, UnusableCameraValuesGiveNoViewAndNothingToDraw) {
  // Each row spoils one thing and keeps the rest usable, so a row that fails points at a single
  // missing check. The screen without height would make the aspect ratio a division by zero.
  const struct {
    const char* name;
    float fieldOfView, nearClip, farClip;
    Vector2 screen;
  } cases[] = {
      {"no field of view", 0.0f, 0.1f, 100.0f, kPortrait},
      {"a field of view of 180", 180.0f, 0.1f, 100.0f, kPortrait},
      {"a near clip of 0", 60.0f, 0.0f, 100.0f, kPortrait},
      {"a far clip before the near one", 60.0f, 5.0f, 1.0f, kPortrait},
      {"a NaN far clip", 60.0f, 0.1f, std::nanf(""), kPortrait},
      {"a screen with no height", 60.0f, 0.1f, 100.0f, {540.0f, 0.0f}},
  };
  Camera& cam = camera({0.0f, 0.0f, -5.0f});
  boxObject("Crate", {1, 0, 0, 1}, Vector3(0.0f));
  // With good values the crate is drawn, so the empty lists below are due to the camera and not to
  // the scene.
  ASSERT_EQ(gather().items.size(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three values are written for each row, so nothing bad carries over from the row before.
    cam.fieldOfView = c.fieldOfView;
    cam.nearClip = c.nearClip;
    cam.farClip = c.farClip;
    const RenderFrame frame = gather(c.screen);
    EXPECT_FALSE(frame.camera.valid);
    EXPECT_TRUE(frame.items.empty());
    Vector2 pixel;
    EXPECT_FALSE(worldToScreen(frame.camera, Vector3(0.0f), c.screen, pixel));
  }
}

TEST_F(CameraViewTest, WithoutACameraOnlyTheBackgroundIsGathered) {
  boxObject("Crate", {1, 0, 0, 1}, Vector3(0.0f));
  SceneObject& sky = world().spawnObject("Sky");
  sky.addComponent<RenderSettings>().clearColor = {0.1f, 0.2f, 0.3f, 1.0f};
  const RenderFrame frame = gather();
  EXPECT_FALSE(frame.camera.valid);
  EXPECT_TRUE(frame.items.empty());
  // The background colour comes from the settings component and must arrive even though no camera
  // is there.
  EXPECT_EQ(frame.clearColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST(Bounds, CarriedByAModelMatrixHoldEveryCorner) {
  const Bounds local{{-1.0f, -2.0f, -0.5f}, {1.0f, 2.0f, 0.5f}};
  // Turned about two axes and scaled unevenly, so moving only the min and max corners would not
  // give the new bounds; all eight corners count.
  const Matrix4 model = composeTRS({5.0f, 0.0f, -3.0f}, eulerToRotation({0.0f, 90.0f, 30.0f}), {2.0f, 1.0f, 3.0f});
  const Bounds world = transformBounds(local, model);
  // Start the wrong way round so that the first corner replaces both.
  Vector3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the max or min side per axis: i = 5 is max x, min y, max z.
    const Vector3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                         (i & 4) ? local.max.z : local.min.z);
    // The 1 in w makes the translation apply; with 0 the corner would only be turned and scaled.
    const Vector3 p = Vector3(model * Vector4(corner, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  EXPECT_TRUE(approxEqual(world.min, lo));
  EXPECT_TRUE(approxEqual(world.max, hi));
}

}  // namespace
}  // namespace tall::testing
