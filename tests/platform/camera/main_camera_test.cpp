/*
 * Checks which camera mainCamera picks in a world, and what defaults and field names the camera
 * component types register. The selection test is a table: each case fills a fresh world with
 * cameras in order and compares the result with the one at the expected index.
 */
#include "platform/camera/camera.h"
#include "platform/core/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tall {
namespace {

TEST(MainCamera, PicksTheMarkedActiveCameraElseTheFirstActiveOne) {
  // The rows fill these members by position, so their order matters: {"MainCamera", false, false}
  // is a tagged camera on an inactive object, and a fourth false disables the component instead.
  struct CameraMaking {
    std::string tag = "Untagged";
    bool isMain = false;
    bool active = true;
    bool enabled = true;
  };
  struct Case {
    const char* name;
    std::vector<CameraMaking> cameras;
    int expected;  // index into cameras, -1 for none
  };
  const Case cases[] = {
      {"no cameras", {}, -1},
      {"no mark: the first", {{}, {}}, 0},
      {"tagged wins over order", {{}, {"MainCamera"}}, 1},
      {"isMain counts like the tag", {{}, {"Untagged", true}}, 1},
      {"an inactive marked camera is skipped", {{}, {"MainCamera", false, false}}, 0},
      {"a disabled marked camera is skipped", {{}, {"MainCamera", false, true, false}}, 0},
      {"only inactive cameras", {{"MainCamera", false, false}}, -1},
      {"an inactive first camera is skipped", {{"Untagged", false, false}, {}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    std::vector<Camera*> made;
    for (size_t i = 0; i < c.cameras.size(); ++i) {
      const CameraMaking& s = c.cameras[i];
      SceneObject& o = world.spawnObject("Camera " + std::to_string(i));
      o.setTag(s.tag);
      Camera& cam = o.addComponent<Camera>();
      cam.isMain = s.isMain;
      cam.setEnabled(s.enabled);
      o.setActive(s.active);
      // Kept in creation order, so the expected index of a case leads straight to its camera.
      made.push_back(&cam);
    }
    Camera* expected = c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)];
    EXPECT_EQ(mainCamera(world), expected);
  }
}

TEST(CameraRegistry, RegistersTheCameraTypesWithTheirDefaults) {
  ComponentRegistry registry;
  registerCameraComponents(registry);
  const ComponentType* camera = registry.find("Camera");
  const ComponentType* setup = registry.find("CameraSetupComponent");
  const ComponentType* rig = registry.find("CameraRig");
  // Stops the test here if a type is not registered, since the pointers are dereferenced below.
  ASSERT_TRUE(camera && setup && rig);
  const auto& cam = static_cast<const Camera&>(camera->defaults());
  EXPECT_EQ(cam.fieldOfView, 60.0f);
  EXPECT_EQ(cam.nearClip, 0.1f);
  EXPECT_EQ(cam.farClip, 500.0f);
  const auto& s = static_cast<const CameraSetupComponent&>(setup->defaults());
  EXPECT_EQ(s.blendTime, 0.5f);
  EXPECT_EQ(s.blendEase, "InOutQuad");
  EXPECT_FALSE(s.offsetInWorld);
  // The comparison covers names and order, so adding, renaming or moving a registered field means
  // changing this list too.
  EXPECT_EQ(setup->fieldNames(), (std::vector<std::string>{"state", "follow", "offset", "offsetInWorld", "lookAt",
                                                           "fieldOfView", "blendTime", "blendEase"}));
  EXPECT_EQ(rig->fieldNames(), (std::vector<std::string>{"camera", "setups", "animator"}));
  EXPECT_TRUE(rig->hasRefs());
}

}  // namespace
}  // namespace tall
