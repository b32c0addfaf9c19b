// A running engine over a small level of the test's own: the four screens under one Canvas, the
// three buttons, a row of three hearts, the labels, and a game canvas whose Animator plays half a
// second of "BreakN" clip per heart, each calling DisableHearts at its end.
#pragma once

#include "flow/event_manager.h"
#include "flow/flow_fixture.h"
#include "flow/game_controller.h"
#include "flow/scene_system.h"
#include "platform/canvas/canvas.h"
#include "ui/ui_controller.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace tall::testing {

// A frame step exact in binary, so that waits and clip ends fall on known frames.
inline constexpr float kUiDt = 0.125f;
inline constexpr float kBreakClipLength = 0.5f;
inline constexpr float kFillStartX = -200.0f;
inline constexpr float kFillY = 10.0f;
inline constexpr int kGiraffeHealth = 2;  // not the hearts row's 3, so the win screen shows whose it reads

inline nlohmann::json button(const char* name, float y) {
  return {{"name", name},
          {"components",
           {{{"type", "RectTransform"}, {"anchoredPosition", {0, y}}, {"sizeDelta", {200, 80}}}, {{"type", "Button"}}}}};
}

inline nlohmann::json label(const char* name) {
  return {{"name", name}, {"components", {{{"type", "Text"}, {"text", "-"}}}}};
}

inline nlohmann::json picture(const char* name) {
  return {{"name", name}, {"components", {{{"type", "RectTransform"}}}}};
}

inline nlohmann::json heart(const char* name) {
  return {{"name", name}, {"children", {{{"name", "Whole"}}, {{"name", "Broken"}, {"active", false}}}}};
}

// The level. The start screen starts hidden too: the scene start is what shows it.
inline nlohmann::json uiLevel() {
  using nlohmann::json;
  json screens = json::array();
  screens.push_back({{"name", "StartScreen"},
                     {"active", false},
                     {"children", {picture("Giraffe"), picture("Bush"), picture("Title"), button("Play", -200)}}});
  screens.push_back(
      {{"name", "PlayScreen"},
       {"active", false},
       {"children",
        {{{"name", "Hearts"}, {"children", {heart("Heart1"), heart("Heart2"), heart("Heart3")}}},
         {{"name", "Fill"}, {"components", {{{"type", "RectTransform"}, {"anchoredPosition", {kFillStartX, kFillY}}}}}},
         label("Percent"), label("Fruit")}}});
  screens.push_back({{"name", "WinScreen"},
                     {"active", false},
                     {"children", {button("NextLevel", -300), label("Fruit"), label("Hearts"), label("Multi")}}});
  screens.push_back(
      {{"name", "LoseScreen"}, {"active", false}, {"children", {button("TryAgain", -400), picture("Tear")}}});

  json ui = {{"type", "UIController"},
             {"startCanvas", "UI/StartScreen"},
             {"playCanvas", "UI/PlayScreen"},
             {"winCanvas", "UI/WinScreen"},
             {"loseCanvas", "UI/LoseScreen"},
             {"playButton", "UI/StartScreen/Play"},
             {"nextLevelButton", "UI/WinScreen/NextLevel"},
             {"tryAgainButton", "UI/LoseScreen/TryAgain"},
             {"heartsContainer", "UI/PlayScreen/Hearts"},
             {"fillBar", "UI/PlayScreen/Fill"},
             {"fillPercentTxt", "UI/PlayScreen/Percent"},
             {"startCanvasGirafferIMG", "UI/StartScreen/Giraffe"},
             {"startCanvasBushIMG", "UI/StartScreen/Bush"},
             {"startCanvasTextIMG", "UI/StartScreen/Title"},
             {"fruitCountTxTWinUI", "UI/WinScreen/Fruit"},
             {"fruitCountTxTGameUI", "UI/PlayScreen/Fruit"},
             {"heartCountTxT", "UI/WinScreen/Hearts"},
             {"multiCountTxT", "UI/WinScreen/Multi"},
             {"gameCanvas", "GameCanvas"},
             {"gameCanvasAnimator", "GameCanvas"},
             {"tearDrop", "UI/LoseScreen/Tear"}};

  return {{"name", "UiLevel"},
          {"objects",
           {{{"name", "SceneSystem"}, {"components", {{{"type", "SceneSystem"}, {"sceneType", "Game"}}}}},
            {{"name", "GameController"}, {"components", {{{"type", "GameController"}}}}},
            {{"name", "Giraffe"}, {"components", {{{"type", "Player"}, {"maximumHealth", kGiraffeHealth}}}}},
            {{"name", "UI"}, {"components", {{{"type", "Canvas"}}}}, {"children", screens}},
            {{"name", "GameCanvas"},
             {"components",
              {{{"type", "Animator"}, {"controller", "anim/hearts.json"}}, {{"type", "GameCanvasAnimationController"}}}}},
            {{"name", "UIController"}, {"components", {ui}}}}}};
}

// Idle, then one state per heart on its trigger "breakN", from any state.
inline nlohmann::json heartsController() {
  using nlohmann::json;
  json states = {{{"name", "Idle"}, {"clip", {{"length", 0}}}}};
  json transitions = json::array();
  for (int n = 1; n <= 3; ++n) {
    const std::string state = "Break" + std::to_string(n);
    states.push_back({{"name", state},
                      {"clip", {{"length", kBreakClipLength},
                                {"events", {{{"time", kBreakClipLength}, {"call", "DisableHearts"}}}}}}});
    transitions.push_back({{"from", "Any"}, {"to", state}, {"trigger", "break" + std::to_string(n)}});
  }
  return {{"states", states}, {"initial", "Idle"}, {"transitions", transitions}};
}

class UiTest : public FlowTest {
 protected:
  static constexpr int kLevelIndex = 2;
  static constexpr int kNextLevelIndex = 3;

  // Writes the build (empty logo and loading scenes, the level, a second level), starts the engine and
  // plays the level's first frame, which fires OnSceneStart. `loaded_` tells whether the level
  // file was accepted. Each start is a fresh installation: no levels completed yet.
  Engine& startLevel(const nlohmann::json& level = uiLevel()) {
    if (!keepSettings_) std::filesystem::remove(settingsPath_);
    const std::filesystem::path assets = dir_ / "assets";
    writeFile(assets / "scenes/logo.json", R"({"name": "Logo", "objects": []})");
    writeFile(assets / "scenes/loading.json", R"({"name": "Loading", "objects": []})");
    writeFile(assets / "scenes/ui.json", level.dump(2));
    writeFile(assets / "scenes/next.json", nextLevel.dump(2));
    writeFile(assets / "anim/hearts.json", heartsController().dump(2));
    writeFile(assets / "build.json",
              R"({"scenes": ["scenes/logo.json", "scenes/loading.json", "scenes/ui.json", "scenes/next.json"]})");
    Engine& e = startEngine(assets.string());
    e.input.setSource(&pointer_);
    loaded_ = e.scenes.loadNow(kLevelIndex);
    frames(1);
    return e;
  }

  void frames(int n) { runFrames(n, kUiDt); }
  void seconds(float s) { runFrames(static_cast<int>(s / kUiDt + 0.5f), kUiDt); }

  SceneObject& object(const std::string& path) {
    SceneObject* o = engine().world.find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool shown(const std::string& path) { return object(path).activeSelf(); }
  const std::string& text(const std::string& path) { return object(path).getComponent<Text>()->text(); }
  Button& buttonAt(const std::string& path) { return *object(path).getComponent<Button>(); }
  Animator& canvasAnimator() { return *object("GameCanvas").getComponent<Animator>(); }

  // A finger pressing and lifting in the middle of the button's rectangle, played in one frame.
  // `times` taps in one frame: a quick finger whose taps the same frame's input carries.
  void tap(const std::string& buttonPath, int times = 1) {
    const Vector2 at = object(buttonPath).getComponent<RectTransform>()->screenRect().center();
    for (int i = 0; i < times; ++i) {
      pointer_.push({InputEventKind::PointerDown, at, Key::None, 0});
      pointer_.push({InputEventKind::PointerUp, at, Key::None, 0});
    }
    frames(1);
  }

  // Which screens show, start/play/win/lose in that order.
  std::vector<bool> screens() {
    return {shown("UI/StartScreen"), shown("UI/PlayScreen"), shown("UI/WinScreen"), shown("UI/LoseScreen")};
  }

  QueuedInput pointer_;
  bool loaded_ = false;
  // Set: the settings file a test wrote stays for the next startLevel().
  bool keepSettings_ = false;
  // The level that Next Level loads; a test may add objects before startLevel().
  nlohmann::json nextLevel = {
      {"name", "Next"},
      {"objects", {{{"name", "SceneSystem"}, {"components", {{{"type", "SceneSystem"}, {"sceneType", "Game"}}}}}}}};
};

}  // namespace tall::testing
