// Colour tracks of animation clips reach UI images and labels: a breaking heart can flash and
// fade, a caption can blink, without game code touching their colours.
#include "platform/anim/anim.h"
#include "platform/canvas/canvas.h"
#include "platform/core/world.h"
#include "platform/time/time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tall::testing {
namespace {

TEST(AnimatedUiColor, AColourTrackFadesAnImageAndALabel) {
  const auto root = std::filesystem::temp_directory_path() / ("tall_ui_color_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "anim");
  std::ofstream(root / "anim" / "fade.json") << R"({"states": [{"name": "Fade", "clip": {"length": 1, "tracks": [
      {"path": "Heart", "property": "color", "keys": [[0, 1, 0, 0, 1], [1, 1, 0, 0, 0]]},
      {"path": "Caption", "property": "color", "keys": [[0, 1, 1, 1, 1], [1, 0, 0, 0, 1]]}]}}]})";
  World world;
  Clock clock;
  FrameLoop loop{world, clock};
  AnimationSystem anims{clock, root.string()};

  SceneObject& hud = world.createObject("Hud");
  Image& heart = world.createObject("Heart", &hud.transform()).addComponent<Image>();
  Text& caption = world.createObject("Caption", &hud.transform()).addComponent<Text>();
  hud.addComponent<Animator>().controller = "anim/fade.json";
  world.bringToLife(hud);

  for (int i = 0; i < 2; ++i) loop.runFrame(0.25f);  // half way through the clip
  EXPECT_NEAR(heart.color.w, 0.5f, 1e-4f);
  EXPECT_NEAR(heart.color.x, 1.0f, 1e-4f);
  EXPECT_NEAR(caption.color.x, 0.5f, 1e-4f);
  EXPECT_NEAR(caption.color.w, 1.0f, 1e-4f);

  for (int i = 0; i < 4; ++i) loop.runFrame(0.25f);  // past the end: the last key holds
  EXPECT_NEAR(heart.color.w, 0.0f, 1e-4f);
  EXPECT_NEAR(caption.color.y, 0.0f, 1e-4f);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tall::testing
