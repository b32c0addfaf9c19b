/*
 * Covers an animator built from scene JSON through the component registry, and one added by hand
 * with no controller.
 */
#include "anim_fixture.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/template_library.h"

namespace tall {
namespace {

using AnimScene = AnimFixture;

TEST_F(AnimScene, ASceneFileSetsTheControllerAndTheEnabledSwitch) {
  write("anim/rig.json", kThreeStates);
  ComponentRegistry registry;
  registerAnimComponents(registry);
  TemplateLibrary templates(root.string(), registry, world.layers());
  SceneLoadResult result = loadSceneText(R"({"name": "Test", "objects": [
    {"name": "Rig", "components": [{"type": "Animator", "controller": "anim/rig.json", "enabled": false}],
     "children": [{"name": "Body"}]}]})",
                                         "scenes/test.json", world, registry, templates);
  ASSERT_TRUE(result.ok()) << result.errorText();
  Animator* a = world.find("Rig")->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  a->setTrigger("StartRun");
  frames(2);
  // Exactly 0, since the animator was disabled from the moment it was loaded and wrote no pose.
  EXPECT_EQ(body().localPosition().x, 0.0f);

  a->setEnabled(true);
  // The trigger set while disabled is still pending and is taken on this frame, so Run has played
  // 0.25 s at 10 units per second.
  frames(1);
  EXPECT_EQ(a->currentStateName(), "Run");
  EXPECT_NEAR(body().localPosition().x, 2.5f, 1e-5f);
}

TEST_F(AnimScene, AnAnimatorWithoutAControllerSaysSoOnceAndStaysStill) {
  SceneObject& o = world.spawnObject("Rig");
  Animator& a = o.addComponent<Animator>();
  frames(3);
  EXPECT_EQ(a.currentStateName(), "");
  // Three frames run without a controller, but the complaint may appear only once.
  EXPECT_EQ(log.count("animator on Rig: no controller asset is set"), 1);
}

}  // namespace
}  // namespace tall
