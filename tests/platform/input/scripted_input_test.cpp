/*
 * Drives a real Input from a scripted source and checks what a game would read from it frame by
 * frame. The fixture parses a JSON script, hands Input a pointer to the result, and each frame()
 * call then advances the frame number and the clock together before the test reads buttons, keys,
 * axes and pointer position. The remaining tests give malformed scripts to parse() and load(),
 * which return an empty optional and fill an error string; the checks pin down the source, place,
 * step and field named there. A script must be set with play() before the first frame() call.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tall {
namespace {

using nlohmann::json;

// Plays a script through a real Input, one frame at a time, at 10 frames per second.
class ScriptTest : public ::testing::Test {
 protected:
  // The script must be well-formed JSON, because json::parse throws on bad syntax before
  // ScriptedInput::parse sees it. Input receives the address of the value inside source_, so the
  // source must stay in place while frames are played.
  void play(const char* script) {
    std::string error;
    source_ = ScriptedInput::parse(json::parse(script), "test script", error);
    ASSERT_TRUE(source_.has_value()) << error;
    input_.setSource(&*source_);
  }
  void frame() {
    // Time is computed from the index instead of being summed, so rounding does not build up over
    // frames: frame 3 is 3 * 0.1, not three additions.
    input_.beginFrame(frameIndex_, frameIndex_ * 0.1);
    ++frameIndex_;
  }
  // Down, held, up of button 0 on each frame from the current one on.
  std::vector<std::string> buttonFrames(int count) {
    std::vector<std::string> out;
    // Each pass plays a frame before reading it, so the first string belongs to the frame at
    // frameIndex_ on entry. A press reads "DH-", a frame in the middle of a hold "-H-", and a
    // release "--U".
    for (int i = 0; i < count; ++i) {
      frame();
      out.push_back(std::string(input_.getMouseButtonDown(0) ? "D" : "-") + (input_.getMouseButton(0) ? "H" : "-") +
                    (input_.getMouseButtonUp(0) ? "U" : "-"));
    }
    return out;
  }

  // Declared before input_ so that it is destroyed after it; input_ is given a pointer into this
  // optional.
  std::optional<ScriptedInput> source_;
  Input input_;
  // The next frame to play. A test may set it forward to make the first poll come late.
  int frameIndex_ = 0;
};

using Frames = std::vector<std::string>;

TEST_F(ScriptTest, FrameStepsFireInFrameOrderWhateverTheFileOrder) {
  play(R"([{"frame": 3, "release": []},
           {"frame": 1, "press": [10, 10]},
           {"frame": 2, "move": [20, 15]}])");
  // Frame 0 has no step. The press listed second in the script comes on frame 1, the move on frame
  // 2 and the release listed first on frame 3.
  frame();
  EXPECT_EQ(input_.getMouseButton(0), false);
  frame();
  EXPECT_TRUE(input_.getMouseButtonDown(0));
  EXPECT_EQ(input_.mousePosition(), Vector2(10, 10));
  frame();
  // The pointer went from (10, 10) to (20, 15), and the axes read a tenth of that motion: 10 gives
  // 1.0 and 5 gives 0.5.
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 1.0f);
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse Y"), 0.5f);
  frame();
  EXPECT_TRUE(input_.getMouseButtonUp(0));
  EXPECT_EQ(input_.mousePosition(), Vector2(20, 15)) << "a release without a position stays where the pointer is";
  EXPECT_TRUE(source_->finished());
}

TEST_F(ScriptTest, TimeStepsFireOnTheFirstFrameAtOrAfterTheirTime) {
  // Frames are 0.1 s apart: 0.25 s falls on frame 3 (0.3 s), 0.2 s on frame 2 exactly.
  play(R"([{"time": 0.25, "release": [0, 0]}, {"time": 0.2, "press": [0, 0]}, {"time": 0, "key": "Space"}])");
  frame();
  EXPECT_TRUE(input_.getKeyDown(Key::Space));
  // Frame 0 is already played, so these strings are frames 1 to 4, with the press on frame 2 and
  // the release on frame 3.
  EXPECT_EQ(buttonFrames(4), (Frames{"---", "DH-", "--U", "---"}));
}

TEST_F(ScriptTest, StepsDueBeforeTheFirstPolledFrameFireAtOnce) {
  play(R"([{"frame": 0, "press": [1, 1]}, {"time": 0.05, "move": [2, 1]}])");
  // The first poll is frame 5 at 0.5 s, later than both steps, so both have to be caught up in one
  // frame.
  frameIndex_ = 5;
  frame();
  EXPECT_TRUE(input_.getMouseButtonDown(0));
  // Only the one unit from the press at (1, 1) to the move at (2, 1) counts, giving 0.1; arriving
  // at the press position adds nothing to the axis.
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 0.1f);
}

TEST_F(ScriptTest, ADragPressesStepsEvenlyAndReleasesAfterTheLastStep) {
  // The drag presses on frame 2, moves on frames 3 to 6 and releases on frame 7, so it spans
  // "frames" + 2 frames. Each move covers a quarter of the way, 25 by 15, which the axes report as
  // 2.5 and 1.5.
  play(R"([{"frame": 2, "drag": {"from": [100, 100], "to": [200, 160], "frames": 4}}])");
  std::vector<float> axisX, axisY;
  Frames buttons;
  for (int i = 0; i < 9; ++i) {
    frame();
    axisX.push_back(input_.getAxis("Mouse X"));
    axisY.push_back(input_.getAxis("Mouse Y"));
    // Built here instead of through buttonFrames() because the axes have to be read on the same
    // frame as the buttons.
    buttons.push_back(std::string(input_.getMouseButtonDown(0) ? "D" : "-") + (input_.getMouseButton(0) ? "H" : "-") +
                      (input_.getMouseButtonUp(0) ? "U" : "-"));
    // On frame 6 the pointer has arrived but the release is still to come, so the script must not
    // count as finished.
    if (i == 6) {
      EXPECT_FALSE(source_->finished());
    }
  }
  EXPECT_EQ(buttons, (Frames{"---", "---", "DH-", "-H-", "-H-", "-H-", "-H-", "--U", "---"}));
  const float expectedX[] = {0, 0, 0, 2.5f, 2.5f, 2.5f, 2.5f, 0, 0};
  const float expectedY[] = {0, 0, 0, 1.5f, 1.5f, 1.5f, 1.5f, 0, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(axisX[i], expectedX[i], 1e-5f) << "frame " << i;
    EXPECT_NEAR(axisY[i], expectedY[i], 1e-5f) << "frame " << i;
  }
  EXPECT_EQ(input_.mousePosition(), Vector2(200, 160));
  EXPECT_TRUE(source_->finished());
}

TEST_F(ScriptTest, ADragStartedByTimeCountsItsFramesFromThere) {
  play(R"([{"time": 0.15, "drag": {"from": [0, 0], "to": [30, 0], "frames": 3}}])");
  // 0.15 s falls between frames 1 and 2, so the press lands on frame 2. The three moves follow on
  // frames 3 to 5 and the release on frame 6, counted in frames and not in time.
  EXPECT_EQ(buttonFrames(7), (Frames{"---", "---", "DH-", "-H-", "-H-", "-H-", "--U"}));
}

TEST_F(ScriptTest, AVeryLongDragCostsNothingUpFront) {
  // Expanding this drag into events at parse time would need a billion of them. Each step moves
  // one unit, so frame 1 reads 0.1 on the axis.
  play(R"([{"frame": 0, "drag": {"from": [0, 0], "to": [1000000000, 0], "frames": 1000000000}}])");
  frame();
  frame();
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 0.1f);
  EXPECT_TRUE(input_.getMouseButton(0));
  EXPECT_FALSE(source_->finished());
}

TEST_F(ScriptTest, KeyStepsTapOrHold) {
  play(R"([{"frame": 0, "key": "x"}, {"frame": 1, "keyDown": "Escape"}, {"frame": 3, "keyUp": "Escape"}])");
  frame();
  // A "key" step is a whole tap: both edges show on the same frame and the key is not held
  // afterwards.
  EXPECT_TRUE(input_.getKeyDown(Key::X));
  EXPECT_TRUE(input_.getKeyUp(Key::X));
  EXPECT_FALSE(input_.getKey(Key::X));
  frame();
  EXPECT_TRUE(input_.getKeyDown(Key::Escape));
  // Frame 2 has no step. The key stays held from frame 1, but its down edge must last one frame
  // only.
  frame();
  EXPECT_TRUE(input_.getKey(Key::Escape));
  EXPECT_FALSE(input_.getKeyDown(Key::Escape));
  frame();
  EXPECT_TRUE(input_.getKeyUp(Key::Escape));
  EXPECT_FALSE(input_.getKeyDown(Key::X));
}

TEST_F(ScriptTest, StepsOnOneFrameKeepTheirOrder) {
  // Press then release on one frame is a tap; a drag under way goes before steps due that frame;
  // frame steps go before time steps.
  play(R"([{"frame": 1, "press": [5, 5]},
           {"frame": 1, "release": [5, 5]},
           {"time": 0.3, "press": [50, 50], "button": 1},
           {"frame": 3, "release": [40, 40], "button": 1},
           {"frame": 4, "drag": {"from": [0, 0], "to": [10, 0], "frames": 1}},
           {"frame": 6, "press": [70, 70]}])");
  frame();
  frame();
  EXPECT_TRUE(input_.getMouseButtonDown(0));
  EXPECT_TRUE(input_.getMouseButtonUp(0));
  EXPECT_FALSE(input_.getMouseButton(0));
  // Frame 2 is empty. On frame 3 the clock is 3 * 0.1, which in doubles is a hair above 0.3, so
  // the time step is due together with the frame step.
  frame();
  frame();
  // Release (frame step) came before the press (time step): button 1 ends up held.
  EXPECT_TRUE(input_.getMouseButton(1));
  EXPECT_EQ(input_.mousePosition(), Vector2(50, 50));
  frame();  // drag press
  frame();  // drag step
  frame();  // drag release, then the new press
  // Both edges are set and the button ends up held, which requires the drag's release to come
  // before the new press. In the opposite order button 0 would end the frame up.
  EXPECT_TRUE(input_.getMouseButtonUp(0));
  EXPECT_TRUE(input_.getMouseButtonDown(0));
  EXPECT_TRUE(input_.getMouseButton(0));
  EXPECT_EQ(input_.mousePosition(), Vector2(70, 70));
}

TEST_F(ScriptTest, AnEmptyScriptIsFinishedAtOnce) {
  play("[]");
  // Checked before any frame is played: with no steps there is nothing to wait for.
  EXPECT_TRUE(source_->finished());
  frame();
  EXPECT_TRUE(input_.frameEvents().empty());
}

struct BadScript {
  // Valid JSON whose content breaks a rule of the script format.
  const char* script;
  // Each part must occur somewhere in the error; their order is not checked.
  std::vector<std::string> messageParts;
};

TEST(ScriptParse, FaultsNameTheSourceStepAndField) {
  // Most cases break one rule each. 1e300 is a number a double can hold, so JSON parsing accepts
  // it and the refusal has to come from the position check. The last case puts its fault in the
  // third step to show that steps are counted from 0.
  const BadScript cases[] = {
      {R"({"frame": 0, "press": [1, 2]})", {"expected an array of steps", "an object"}},
      {R"([{"frame": 0, "press": [1, 2]}, 5])", {"step 1:", "expected an object", "5"}},
      {R"([{"press": [1, 2]}])", {"step 0:", "no trigger"}},
      {R"([{"frame": 1, "time": 0.5, "press": [1, 2]}])", {"step 0:", "field \"time\"", "not both"}},
      {R"([{"frame": -1, "press": [1, 2]}])", {"step 0:", "field \"frame\"", "-1"}},
      {R"([{"frame": 1.5, "press": [1, 2]}])", {"field \"frame\"", "1.5"}},
      {R"([{"time": "soon", "press": [1, 2]}])", {"field \"time\"", "\"soon\""}},
      {R"([{"time": -0.5, "press": [1, 2]}])", {"field \"time\"", "0 or more"}},
      {R"([{"frame": 0}])", {"step 0:", "no action"}},
      {R"([{"frame": 0, "press": [1, 2], "move": [3, 4]}])", {"step 0:", "one action"}},
      {R"([{"frame": 0, "press": [1]}])", {"field \"press\"", "[x, y]", "an array of 1"}},
      {R"([{"frame": 0, "press": ["a", "b"]}])", {"field \"press\"", "[x, y]"}},
      {R"([{"frame": 0, "press": [1e300, 0]}])", {"field \"press\""}},
      {R"([{"frame": 0, "move": null}])", {"field \"move\"", "null"}},
      {R"([{"frame": 0, "release": "here"}])", {"field \"release\"", "\"here\""}},
      {R"([{"frame": 0, "pres": [1, 2]}])", {"field \"pres\"", "unknown field"}},
      {R"([{"frame": 0, "key": "Q1"}])", {"field \"key\"", "unknown key name \"Q1\""}},
      {R"([{"frame": 0, "keyDown": 5}])", {"field \"keyDown\"", "key name", "5"}},
      {R"([{"frame": 0, "move": [1, 2], "button": 1}])", {"field \"button\"", "move"}},
      {R"([{"frame": 0, "press": [1, 2], "button": 7}])", {"field \"button\"", "7"}},
      {R"([{"frame": 0, "drag": [1, 2]}])", {"field \"drag\"", "\"from\""}},
      {R"([{"frame": 0, "drag": {"from": [0, 0], "to": [1, 1]}}])", {"field \"drag.frames\"", "missing"}},
      {R"([{"frame": 0, "drag": {"from": [0, 0], "to": [1, 1], "frames": 0}}])", {"field \"drag.frames\"", "0"}},
      {R"([{"frame": 0, "drag": {"from": [0, 0], "to": [1, 1], "frames": 2, "speed": 1}}])", {"field \"drag.speed\""}},
      {R"([{"frame": 0, "drag": {"from": {"x": 0}, "to": [1, 1], "frames": 2}}])", {"field \"drag.from\"", "an object"}},
      {R"([{"frame": 0, "press": [0, 0]}, {"frame": 1, "move": [1, 1]}, {"frame": 2, "release": [1]}])",
       {"step 2:", "field \"release\""}},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    EXPECT_FALSE(ScriptedInput::parse(json::parse(c.script), "drag.json", error).has_value());
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the source name.
    EXPECT_EQ(error.rfind("drag.json: ", 0), 0u) << error;
    for (const std::string& part : c.messageParts) EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

TEST(ScriptLoad, FaultsNameTheFile) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tall_input_script_load_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "script.json").string();
  // Opening the stream truncates the previous script, and its destructor flushes and closes the
  // file before load() reads it.
  auto write = [&](const char* text) {
    std::ofstream out(path);
    out << text;
  };
  std::string error;

  write("[\n  {\"frame\": 0, \"press\": [1, 2]},\n  {\"frame\": 1 \"move\": [2, 2]}\n]\n");
  EXPECT_FALSE(ScriptedInput::load(path, error).has_value());
  EXPECT_NE(error.find(path + ":3:"), std::string::npos) << error;

  write(R"([{"frame": 0, "press": [1, 2]}, {"frame": 1, "move": [2]}])");
  EXPECT_FALSE(ScriptedInput::load(path, error).has_value());
  // Column 54 is the opening bracket of [2], the value of the faulty field and not its name.
  EXPECT_NE(error.find(path + ":1:54: step 1: field \"move\""), std::string::npos) << error;

  // A number past what a double holds is a fault at its place, not an abort.
  write("[{\"frame\": 0, \"press\": [1e400, 2]}]");
  EXPECT_FALSE(ScriptedInput::load(path, error).has_value());
  EXPECT_NE(error.find(path + ":1:25: JSON number overflow"), std::string::npos) << error;

  EXPECT_FALSE(ScriptedInput::load((dir / "absent.json").string(), error).has_value());
  EXPECT_NE(error.find("absent.json: cannot be opened"), std::string::npos) << error;

  write(R"([{"frame": 0, "press": [1, 2]}])");
  std::optional<ScriptedInput> ok = ScriptedInput::load(path, error);
  ASSERT_TRUE(ok.has_value()) << error;
  std::vector<InputEvent> events;
  // Polled directly, without an Input, to see the raw events: the press yields a single
  // PointerDown and no separate move.
  ok->poll(0, 0.0, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::PointerDown);
  fs::remove_all(dir);
}

// One faulty script file with the exact error expected for it.
struct PlacedFault {
  const char* name;
  const char* script;
  std::string at;       // ":line:column"
  std::string message;  // what follows the place
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacedFault. Failures then show the case's name instead of its raw bytes.
void PrintTo(const PlacedFault& c, std::ostream* os) { *os << c.name; }

class ScriptFileFaultTest : public ::testing::TestWithParam<PlacedFault> {};

TEST_P(ScriptFileFaultTest, NamesTheFileLineAndColumnAndTheLikelyKey) {
  namespace fs = std::filesystem;
  const PlacedFault& c = GetParam();
  // The case name is part of the path, so cases run in parallel processes or one after another
  // never share a file.
  fs::path dir = fs::temp_directory_path() / ("tall_input_script_place_" + std::to_string(::getpid()) + "_" + c.name);
  fs::create_directories(dir);
  const std::string path = (dir / "script.json").string();
  // The temporary stream is closed at the end of this statement, so the script is on disk before
  // load() opens it.
  std::ofstream(path) << c.script;
  std::string error;
  EXPECT_FALSE(ScriptedInput::load(path, error).has_value());
  // The whole message is compared, so a change of wording in the loader has to be repeated in the
  // cases below.
  EXPECT_EQ(error, path + c.at + ": " + c.message);
  fs::remove_all(dir);
}

// Places point at the value of the offending field: in the first case column 24 is the bracket of
// [1, 2], not the misspelt key at column 16. The last argument turns each name into a test name,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ScriptLoad, ScriptFileFaultTest,
    ::testing::Values(
        PlacedFault{"MisspeltAction", "[\n  {\"frame\": 0, \"pres\": [1, 2]}\n]", ":2:24",
                    "step 0: field \"pres\": unknown field (expected \"frame\" or \"time\", one of press, move, release, key, "
                    "keyDown, keyUp, drag, and \"button\" with press or release) (did you mean press?)"},
        PlacedFault{"MisspeltKeyName", "[\n  {\"frame\": 0, \"press\": [1, 2]},\n  {\"frame\": 1, \"key\": \"Spce\"}\n]", ":3:23",
                    "step 1: field \"key\": unknown key name \"Spce\" (did you mean Space?)"},
        PlacedFault{"MisspeltDragField", "[\n  {\"frame\": 0,\n   \"drag\": {\"from\": [0, 0], \"to\": [9, 9], \"frame\": 2}}\n]",
                    ":3:52",
                    "step 0: field \"drag.frame\": unknown field (expected \"from\", \"to\" and \"frames\") (did you mean frames?)"},
        // A missing field is placed at the object that lacks it.
        PlacedFault{"MissingDragField", "[\n  {\"frame\": 0,\n   \"drag\": {\"from\": [0, 0], \"to\": [9, 9]}}\n]", ":3:12",
                    "step 0: field \"drag.frames\": missing"},
        PlacedFault{"PositionOutOfRange", "[\n  {\"frame\": 0, \"press\": [0, 0]},\n  {\"frame\": 1, \"move\": [1e300, 2]}\n]",
                    ":3:24", "step 1: field \"move\": expected a position [x, y] of two numbers, found an array of 2 values"},
        PlacedFault{"FrameOfWrongSign", "[\n  {\"frame\": 0, \"press\": [0, 0]},\n  {\"frame\": -1, \"release\": []}\n]", ":3:13",
                    "step 1: field \"frame\": expected a whole frame number, 0 or more, found -1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
