/*
 * Drives the HUD through the event hub and checks what the play screen then shows: the progress
 * bar and its percentage, the fruit count, and the hearts with their break clips. A test starts a
 * level through the fixture, raises events such as NotifyUIEvent or HeadHitEvent, and reads the
 * scene objects back by path. Break clips last several frames, so the heart tests step the game
 * frame by frame and sample the canvas animator. The tests with a faulty level edit its JSON first
 * and set up their captures before the start, because the faults are reported while the level
 * starts.
 */
#include "ui_fixture.h"
#include "flow/level_fault.h"

#include <cmath>
#include <limits>

namespace tall {
namespace {

using testing::kBreakClipLength;
using testing::kFillStartX;
using testing::kFillY;
using testing::kUiDt;
using testing::UiTest;

// The cast drops a fraction, so the frame counts below match a clip's end only while the clip
// length is a whole number of kUiDt steps.
constexpr int kFramesPerBreak = static_cast<int>(kBreakClipLength / kUiDt);

// A half rounds to its even neighbour: 0.125 gives 12.5 and "%12", while 0.375 gives 37.5 and
// "%38". The label is clamped to 0..100, so 1.25 and 3.0e9 both read "%100"; the second, times
// 100, is also far beyond a 32-bit int, so the clamp has to come before any such conversion.
TEST_F(UiTest, ProgressMovesTheBarAndWritesTheRoundedPercentage) {
  struct Case {
    float val;
    const char* label;
  };
  // Exactly representable fractions, so the halves really are halves after the multiplication.
  const Case cases[] = {
      {0.0f, "%0"},     {0.5f, "%50"},    {1.0f, "%100"},  {1.25f, "%100"}, {-0.5f, "%0"},
      {0.125f, "%12"},  {0.375f, "%38"},  {0.625f, "%62"}, {0.875f, "%88"}, {0.0625f, "%6"},
      {0.015625f, "%2"}, {0.994f, "%99"}, {3.0e9f, "%100"},
      {std::numeric_limits<float>::infinity(), "%100"}, {-std::numeric_limits<float>::infinity(), "%0"},
  };
  startLevel();
  ASSERT_TRUE(loaded_);
  RectTransform& bar = *object("UI/PlayScreen/Fill").getComponent<RectTransform>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.val);
    EventManager::NotifyUIEvent(c.val);
    EXPECT_EQ(text("UI/PlayScreen/Percent"), c.label);
    // An infinite progress gives no finite position to compare, so the formula is checked for
    // finite values; the label and the bar's height are checked for both kinds.
    if (std::isfinite(c.val)) {
      EXPECT_FLOAT_EQ(bar.anchoredPosition.x, kFillStartX - kFillStartX * c.val) << "the bar itself is not clamped";
    }
    EXPECT_EQ(bar.anchoredPosition.y, kFillY);
  }
}

TEST_F(UiTest, TheBarRunsFromItsStartToZeroAtTheFinishAndPastIt) {
  startLevel();
  ASSERT_TRUE(loaded_);
  RectTransform& bar = *object("UI/PlayScreen/Fill").getComponent<RectTransform>();
  EventManager::NotifyUIEvent(0.0f);
  EXPECT_EQ(bar.anchoredPosition.x, kFillStartX);
  EventManager::NotifyUIEvent(1.0f);
  EXPECT_EQ(bar.anchoredPosition.x, 0.0f);
  EventManager::NotifyUIEvent(1.0625f);
  EXPECT_GT(bar.anchoredPosition.x, 0.0f) << "the run's last frame may overshoot the finish";
  EXPECT_EQ(text("UI/PlayScreen/Percent"), "%100");

  // The start is read at the scene start, not at each update.
  EventManager::OnSceneStartEvent();
  // The overshoot to 1.0625 left the bar at 12.5, and the second scene start took that as its new
  // start. Half progress then gives 12.5 - 12.5 * 0.5 = 6.25, where the first start would have
  // given kFillStartX / 2.
  EventManager::NotifyUIEvent(0.5f);
  EXPECT_FLOAT_EQ(bar.anchoredPosition.x, 12.5f - 6.25f) << "a second scene start measures from where the bar is";
}

TEST_F(UiTest, AProgressThatIsNotANumberLeavesTheBarAndLabelAndSaysSoOnce) {
  startLevel();
  LogCapture log(true);
  FaultCapture faults;
  RectTransform& bar = *object("UI/PlayScreen/Fill").getComponent<RectTransform>();
  EventManager::NotifyUIEvent(0.5f);
  // Sent twice, so that the count of one below shows the fault is not repeated at each update. The
  // bar and label keep what the last real progress, 0.5, gave them.
  EventManager::NotifyUIEvent(std::numeric_limits<float>::quiet_NaN());
  EventManager::NotifyUIEvent(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(text("UI/PlayScreen/Percent"), "%50");
  EXPECT_FLOAT_EQ(bar.anchoredPosition.x, kFillStartX * 0.5f);
  EXPECT_EQ(faults.count("UIController", ""), 1) << "said once";
  // The formatter has its own answer for NaN, yet the label above still reads "%50": the
  // controller leaves the label alone instead of writing this text.
  EXPECT_EQ(progressPercentText(std::numeric_limits<float>::quiet_NaN()), "%0");
}

TEST_F(UiTest, EatenFruitShowsOnThePlayScreen) {
  startLevel();
  // The label reads a dash until the first fruit is eaten, not a zero.
  EXPECT_EQ(text("UI/PlayScreen/Fruit"), "-");
  GameController::Instance->IncreaseFruitCount();
  EXPECT_EQ(text("UI/PlayScreen/Fruit"), "1");
  GameController::Instance->IncreaseFruitCount();
  EXPECT_EQ(text("UI/PlayScreen/Fruit"), "2");
}

// What the hearts row and the game canvas show: each heart's pictures (whole, broken) and every
// break clip the canvas started, in order (a clip started again counts again).
struct HeartsWatch {
  std::vector<std::string> clips;
  std::string state;
  float time = 0.0f;
  // Call this after each frame. A clip counts as started when the state's name changes or when its
  // time runs backwards; the second rule catches the same clip played twice in a row, such as
  // Break1 after Break1. Idle and an empty name are not recorded as clips, but they still update
  // the state, so a clip entered from Idle counts as new.
  void see(Animator& anim) {
    const std::string now = anim.currentStateName();
    const float t = anim.normalizedTime();
    if (!now.empty() && now != "Idle" && (now != state || t < time)) clips.push_back(now);
    state = now;
    time = t;
  }
};

// Hearts go from the highest number down: a hit of 2 on three whole hearts costs Heart3, then
// Heart2. Damage of zero or less changes nothing. In the last case a hit of 3 empties the row, and
// the hit after it finds no whole heart and plays Break1 again.
TEST_F(UiTest, DamageBreaksHeartsFromTheLastOneAndIndexZeroTakesTheRest) {
  struct Case {
    const char* name;
    std::vector<int> hits;
    std::vector<bool> wholeShown;  // Heart1..Heart3
    std::vector<std::string> clips;
  };
  const Case cases[] = {
      {"no damage", {0}, {true, true, true}, {}},
      {"negative damage", {-2}, {true, true, true}, {}},
      {"one heart", {1}, {true, true, false}, {"Break3"}},
      {"two at once", {2}, {true, false, false}, {"Break3", "Break2"}},
      {"one then one", {1, 1}, {true, false, false}, {"Break3", "Break2"}},
      {"all three, then one more", {3, 1}, {false, false, false}, {"Break3", "Break2", "Break1", "Break1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lost hearts last as long as the level does, so each case needs a fresh one.
    startLevel();
    tap("UI/StartScreen/Play");
    HeartsWatch watch;
    for (int damage : c.hits) {
      EventManager::HeadHitEvent(damage);
      // The longest queue here is three clips from one hit, or 3 * kFramesPerBreak frames. Waiting
      // for four clips and two frames lets the queue run dry before the next hit or the final
      // checks.
      for (int i = 0; i < 4 * kFramesPerBreak + 2; ++i) {
        frames(1);
        watch.see(canvasAnimator());
      }
    }
    EXPECT_EQ(watch.clips, c.clips);
    for (int h = 0; h < 3; ++h) {
      const std::string heart = "UI/PlayScreen/Hearts/Heart" + std::to_string(h + 1);
      EXPECT_EQ(shown(heart + "/Whole"), c.wholeShown[static_cast<size_t>(h)]) << heart;
      EXPECT_FALSE(shown(heart + "/Broken")) << heart << ": every break has ended";
    }
  }
}

// Hits closer together than a clip show every heart they cost at once; only the clips wait in line.
TEST_F(UiTest, TheSecondHeartShowsBrokenAtOnceAndItsClipWaitsForTheFirstClipToEnd) {
  startLevel();
  tap("UI/StartScreen/Play");
  const std::string third = "UI/PlayScreen/Hearts/Heart3";
  const std::string second = "UI/PlayScreen/Hearts/Heart2";

  EventManager::HeadHitEvent(2);
  EXPECT_FALSE(shown(third + "/Whole")) << "the first heart breaks at once";
  EXPECT_TRUE(shown(third + "/Broken"));
  // No frame has run since the hit, so the animator has not taken the trigger yet and it can still
  // be seen as pending.
  EXPECT_TRUE(canvasAnimator().isTriggerPending("break3"));

  int framesToFirstEnd = 0;
  // The first pass checks the pictures before a frame has run, which proves that both hearts broke
  // in the hit itself. The limit of 20 ends the loop if the clip's end never comes; the frame
  // count below then fails instead of the test hanging.
  while (shown(third + "/Broken") && framesToFirstEnd < 20) {
    EXPECT_FALSE(shown(second + "/Whole")) << "frame " << framesToFirstEnd << ": the HUD shows the hearts left";
    EXPECT_TRUE(shown(second + "/Broken")) << "frame " << framesToFirstEnd;
    EXPECT_FALSE(canvasAnimator().isTriggerPending("break2"));
    frames(1);
    ++framesToFirstEnd;
  }
  EXPECT_EQ(framesToFirstEnd, kFramesPerBreak) << "the first clip's event ends its break";
  EXPECT_FLOAT_EQ(canvasAnimator().normalizedTime(), 1.0f);
  EXPECT_TRUE(shown(second + "/Broken"));
  // The second trigger is set when the first clip ends, not when the hit lands. Setting both at
  // the hit would leave the order of the clips to the animator.
  EXPECT_TRUE(canvasAnimator().isTriggerPending("break2")) << "in the same frame, the second clip starts";

  frames(kFramesPerBreak);
  EXPECT_EQ(canvasAnimator().currentStateName(), "Break2");
  EXPECT_FALSE(shown(second + "/Broken"));
  EXPECT_TRUE(shown("UI/PlayScreen/Hearts/Heart1/Whole"));
}

TEST_F(UiTest, AHeartWithoutItsPicturesIsNamedAndTheOthersStillBreak) {
  nlohmann::json level = testing::uiLevel();
  // UI / PlayScreen / Hearts / Heart2 loses its broken picture.
  nlohmann::json& hearts = level["objects"][3]["children"][1]["children"][0]["children"];
  // The path into the JSON goes by index, so this check stops the test if the fixture's level
  // changes order and another heart would lose its picture.
  ASSERT_EQ(hearts[1]["name"], "Heart2");
  hearts[1]["children"].erase(1);
  LogCapture log(true);
  FaultCapture faults;
  startLevel(level);
  ASSERT_EQ(faults.count("UIController", "heartsContainer"), 1);
  // The count asserted above guarantees that find has a fault to return, so its result can be used
  // without a null check.
  const std::string& message = faults.find("UIController", "heartsContainer")->message;
  EXPECT_NE(message.find("Hearts/Heart2: expected a whole-heart and a broken-heart child, found 1"), std::string::npos)
      << message;

  tap("UI/StartScreen/Play");
  HeartsWatch watch;
  // Three damage covers the faulty heart in the middle: Break2 still plays for Heart2, but its
  // whole picture stays, as the controller has no pair of pictures to switch.
  EventManager::HeadHitEvent(3);
  for (int i = 0; i < 4 * kFramesPerBreak; ++i) {
    frames(1);
    watch.see(canvasAnimator());
  }
  EXPECT_EQ(watch.clips, (std::vector<std::string>{"Break3", "Break2", "Break1"}))
      << "the faulty heart keeps its number, so the hearts after it keep theirs";
  EXPECT_FALSE(shown("UI/PlayScreen/Hearts/Heart1/Whole"));
  EXPECT_TRUE(shown("UI/PlayScreen/Hearts/Heart2/Whole")) << "its picture was never linked";
}

TEST_F(UiTest, AnEmptyHeartsRowIsNamedAndAHitBreaksNothing) {
  nlohmann::json level = testing::uiLevel();
  level["objects"][3]["children"][1]["children"][0]["children"] = nlohmann::json::array();
  LogCapture log(true);
  FaultCapture faults;
  startLevel(level);
  // The first report comes from the level's start and the second from the hit, so the count goes
  // from 1 to 2. An empty row does not stop the level from loading, unlike a missing
  // heartsContainer field.
  ASSERT_EQ(faults.count("UIController", "heartsContainer"), 1) << "the empty row";
  EventManager::HeadHitEvent(1);
  frames(kFramesPerBreak);
  EXPECT_EQ(faults.count("UIController", "heartsContainer"), 2) << "and the hit that finds no heart";
  EXPECT_EQ(canvasAnimator().currentStateName(), "Idle");
}

TEST_F(UiTest, ALevelWithoutAReferenceTheScreensNeedIsRefusedNamingTheField) {
  const char* const fields[] = {"startCanvas", "playButton", "heartsContainer", "fillBar", "fillPercentTxt",
                                "startCanvasTextIMG", "heartCountTxT", "gameCanvas", "tearDrop"};
  // Each pass erases one field from a fresh copy of the level, so the refusal can only come from
  // the field named in the trace.
  for (const char* field : fields) {
    SCOPED_TRACE(field);
    nlohmann::json level = testing::uiLevel();
    level["objects"][5]["components"][0].erase(field);
    LogCapture log(true);
    startLevel(level);
    EXPECT_FALSE(loaded_);
    EXPECT_TRUE(log.contains(std::string("UIController.") + field)) << "the refusal names the field";
  }

  SCOPED_TRACE("a button reference to an object without a Button");
  nlohmann::json level = testing::uiLevel();
  // The path names an object that exists, so what fails here is the missing Button component, and
  // the refusal still names the field.
  level["objects"][5]["components"][0]["playButton"] = "UI/StartScreen";
  LogCapture log(true);
  startLevel(level);
  EXPECT_FALSE(loaded_);
  EXPECT_TRUE(log.contains("UIController.playButton"));
}

}  // namespace
}  // namespace tall
