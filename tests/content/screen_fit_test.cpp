// The game's screens on the phones it is played on, portrait from 16:9 to 21:9, with and without a
// notch and a home bar: what a player reads or taps stays inside the safe area, the start screen's
// parts keep clear of each other and of the giraffe standing behind them, and the end screens'
// panels keep clear of the sound button.
#include "content_fixture.h"
#include "flow/game_controller.h"
#include "giraffe/player.h"
#include "platform/render/render.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tall::testing {
namespace {

struct Phone {
  const char* name;
  Vector2 screen;  // pixels
  SafeInsets safe;  // pixels
};

// Sizes and insets as the browsers of these phones report them (CSS pixels times the pixel ratio).
const Phone kPhones[] = {
    {"SixteenByNine", {750, 1334}, {}},                                    // an iPhone SE
    {"NotchedNineteenByNine", {1170, 2532}, {0, 0, 141, 102}},             // an iPhone 13
    {"TwentyByNine", {1082, 2402}, {}},                                    // a Pixel 7
    {"TwentyByNineStatusBar", {1082, 2402}, {0, 0, 126, 63}},              // full screen, a punch hole
    {"TwentyOneByNine", {1080, 2520}, {}},                                 // a tall Android phone
    {"TwentyOneByNineNotched", {1080, 2520}, {0, 0, 132, 90}},
    {"DesktopColumn", {450, 600}, {}},                                     // a browser window's portrait column
    {"SideCutOuts", {1080, 1920}, {60, 60, 0, 0}},  // rounded corners eating into the sides
};

// One thing on the screen; boxes of one group (a title and the pictures tucked into it) may overlap.
struct Box {
  std::string name;
  ScreenRect rect;
  std::string group;
};

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  const Vector2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
  return lo.x < hi.x && lo.y < hi.y;
}

std::string text(const ScreenRect& r) {
  return "[" + std::to_string(int(r.min.x)) + ", " + std::to_string(int(r.min.y)) + "] to [" +
         std::to_string(int(r.max().x)) + ", " + std::to_string(int(r.max().y)) + "]";
}

class ScreenFit : public ContentTest, public ::testing::WithParamInterface<Phone> {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    engine().input.setScreenSize(GetParam().screen);
    engine().input.setSafeInsets(GetParam().safe);
  }

  Box box(const std::string& path, const std::string& group = "") { return Box{path, screenRectOf(path), group}; }

  // The giraffe as the main camera draws it.
  Box giraffe() {
    const Player* player = GameController::Instance.get() ? GameController::Instance->giraffe.get() : nullptr;
    EXPECT_NE(player, nullptr);
    Box b{"the giraffe", {}, ""};
    if (!player) return b;
    const CameraView view = mainCameraView(world(), GetParam().screen);
    EXPECT_TRUE(screenBoundsOf(view, player->object(), GetParam().screen, b.rect)) << "the giraffe is in view";
    return b;
  }

  void expectInsideSafeArea(const std::vector<Box>& boxes) {
    const SafeRect safe = safeRectOf(GetParam().screen, GetParam().safe);
    for (const Box& b : boxes) {
      const float tol = 0.5f;
      EXPECT_TRUE(b.rect.min.x >= safe.min.x - tol && b.rect.min.y >= safe.min.y - tol &&
                  b.rect.max().x <= safe.max.x + tol && b.rect.max().y <= safe.max.y + tol)
          << b.name << " at " << text(b.rect) << " leaves the safe area " << text(ScreenRect{safe.min, safe.max - safe.min});
    }
  }

  void expectApart(const std::vector<Box>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (!boxes[i].group.empty() && boxes[i].group == boxes[j].group) continue;
        EXPECT_FALSE(overlap(boxes[i].rect, boxes[j].rect))
            << boxes[i].name << " at " << text(boxes[i].rect) << " overlaps " << boxes[j].name << " at "
            << text(boxes[j].rect);
      }
    }
  }
};

const std::string kStart = "GameCanvas/StartCanvas/";
const std::string kPlay = "GameCanvas/PlayCanvas/";

TEST_P(ScreenFit, TheStartScreenKeepsToTheSafeAreaAndClearOfTheGiraffe) {
  loadLevel("Level1");
  seconds(2.5f);  // the title has grown and the camera has come to rest
  const std::vector<Box> parts = {
      box(kStart + "Title", "title"),      box(kStart + "GiraffePicture", "title"),
      box(kStart + "BushPicture", "title"), box(kStart + "PlayButton", "play"),
      box(kStart + "PlayButtonShadow", "play"), box(kStart + "HintBack"),
      box(kStart + "MuteButton"),
  };
  expectInsideSafeArea(parts);
  std::vector<Box> all = parts;
  all.push_back(giraffe());
  expectApart(all);
}

TEST_P(ScreenFit, ThePlayScreensReadingsStayInsideTheSafeArea) {
  loadLevel("Level1");
  press(kStart + "PlayButton");
  seconds(1.0f);
  ASSERT_TRUE(object("GameCanvas/PlayCanvas").activeSelf());
  std::vector<Box> readings = {box(kPlay + "LevelText"), box(kPlay + "PercentText"), box(kPlay + "FruitCountText"),
                               box(kPlay + "FruitIcon"), box(kPlay + "ProgressBar"), box(kPlay + "FinishFlag")};
  for (const char* heart : {"Heart1", "Heart2", "Heart3"}) readings.push_back(box(kPlay + "HeartsPlate/" + heart));
  expectInsideSafeArea(readings);
  expectApart({readings[0], readings[1], readings[2]});
  // The tutorial's first hint, up by now.
  const std::string hint = "TutorialCanvas/Frame/Hints/Panels/Hint0/Body/Bubble";
  ASSERT_TRUE(object(hint).activeInHierarchy());
  expectInsideSafeArea({box(hint)});
}

TEST_P(ScreenFit, TheWinAndLoseScreensPanelsStayInsideTheSafeAreaAndClearOfTheSoundButton) {
  loadLevel("Level1");
  press(kStart + "PlayButton");
  EventManager::OnWinEvent();
  seconds(0.5f);
  ASSERT_TRUE(object("GameCanvas/WinCanvas").activeSelf());
  const std::vector<Box> win = {box("GameCanvas/WinCanvas/Panel"), box("GameCanvas/WinCanvas/MuteButton")};
  expectInsideSafeArea(win);
  expectApart(win);

  loadLevel("Level1");
  press(kStart + "PlayButton");
  EventManager::OnLoseEvent();
  seconds(2.5f);
  ASSERT_TRUE(object("GameCanvas/LoseCanvas").activeSelf());
  const std::vector<Box> lose = {box("GameCanvas/LoseCanvas/Panel"), box("GameCanvas/LoseCanvas/MuteButton")};
  expectInsideSafeArea(lose);
  expectApart(lose);
}

TEST_P(ScreenFit, TheLogoAndLoadingScreensKeepTheirWordsInsideTheSafeArea) {
  loadLevel("Logo");
  expectInsideSafeArea({box("Canvas/Title"), box("Canvas/Studio")});
  loadLevel("Loading");
  expectInsideSafeArea({box("Canvas/LoadingText"), box("Canvas/Dots")});
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenFit, ::testing::ValuesIn(kPhones),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall::testing
