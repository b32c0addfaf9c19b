/*
 * Loads scenes from JSON text and checks that the values written there arrive in the render
 * components and, through them, in a gathered frame. A second scene with a value of the wrong type
 * must be refused as a whole. Both use the rig without calling its camera helper, so the first
 * one's view comes from the file.
 */
#include "render_rig.h"

#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace tall::testing {
namespace {

using RenderSceneTest = RenderRig;

TEST_F(RenderSceneTest, SceneFilesSetTheRenderComponentsFields) {
  const SceneLoadResult loaded = loadSceneText(R"({"name": "Look", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 2, -10]},
     "components": [{"type": "Camera"}]},
    {"name": "Sun", "transform": {"rotation": [90, 0, 0]},
     "components": [{"type": "DirectionalLight", "color": "#FFEEDD", "intensity": 1.5, "ambientColor": [0.2, 0.3, 0.4, 1]}]},
    {"name": "Sky", "components": [{"type": "RenderSettings", "clearColor": "#102030", "fog": false,
      "fogColor": [1, 1, 1, 1], "fogStart": 12, "fogEnd": 34}]},
    {"name": "Lion", "transform": {"position": [0, 1, 0]},
     "components": [{"type": "BlobShadow", "radius": 0.8, "opacity": 0.4, "maxDistance": 6}]},
    {"name": "Neck", "components": [{"type": "TubeRenderer", "radius": 0.2, "color": "#E0B030", "sides": 6}]}]})",
                                               "scenes/look.json", world(), engine_.registry,
                                               engine_.scenes.templates());
  // Asserted before the lookups below, so a refused scene reports its own error text rather than a
  // missing component.
  ASSERT_TRUE(loaded.ok()) << loaded.errorText();

  const DirectionalLight* light = world().findFirstActive<DirectionalLight>();
  ASSERT_NE(light, nullptr);
  // Hex pairs are bytes over 255: #FFEEDD gives 1, then 0xEE = 238 and 0xDD = 221.
  EXPECT_TRUE(approxEqual(Vector3(light->color), Vector3(1.0f, 238 / 255.0f, 221 / 255.0f)));
  EXPECT_FLOAT_EQ(light->intensity, 1.5f);
  EXPECT_EQ(light->ambientColor, Color(0.2f, 0.3f, 0.4f, 1));
  const BlobShadow* shadow = world().findFirstActive<BlobShadow>();
  ASSERT_NE(shadow, nullptr);
  EXPECT_FLOAT_EQ(shadow->radius, 0.8f);
  EXPECT_FLOAT_EQ(shadow->opacity, 0.4f);
  EXPECT_FLOAT_EQ(shadow->maxDistance, 6.0f);
  const TubeRenderer* tube = world().findFirstActive<TubeRenderer>();
  ASSERT_NE(tube, nullptr);
  EXPECT_FLOAT_EQ(tube->radius, 0.2f);
  EXPECT_EQ(tube->sides, 6);
  EXPECT_NEAR(tube->color.x, 224 / 255.0f, 1e-6f);

  // What the frame takes from them.
  const RenderFrame frame = gather();
  // The file sets no isMain; the tag alone makes this the main camera.
  EXPECT_TRUE(frame.camera.valid) << "the camera tagged MainCamera";
  EXPECT_TRUE(approxEqual(frame.light.direction, {0, -1, 0}));
  EXPECT_NEAR(frame.clearColor.x, 16 / 255.0f, 1e-6f);
  EXPECT_FALSE(frame.fog.enabled);
  EXPECT_FLOAT_EQ(frame.fog.start, 12.0f);
  EXPECT_FLOAT_EQ(frame.fog.end, 34.0f);
}

TEST_F(RenderSceneTest, AMalformedFieldRefusesTheSceneNamingIt) {
  LogCapture log(true);
  const SceneLoadResult refused = loadSceneText(R"({"objects": [
    {"name": "Neck", "components": [{"type": "TubeRenderer", "sides": "eight"}]}]})",
                                                "scenes/neck.json", world(), engine_.registry,
                                                engine_.scenes.templates());
  ASSERT_FALSE(refused.ok());
  // The message has to lead a level author to the spot, so it names both the file and the
  // component's field.
  EXPECT_NE(refused.errorText().find("scenes/neck.json"), std::string::npos) << refused.errorText();
  EXPECT_NE(refused.errorText().find("TubeRenderer.sides"), std::string::npos) << refused.errorText();
  // The object itself is well formed, yet it must not be left in the world without its component.
  EXPECT_EQ(world().find("Neck"), nullptr);
}

}  // namespace
}  // namespace tall::testing
