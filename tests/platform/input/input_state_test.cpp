/*
 * Tests how Input turns a stream of events into per-frame state, and how key names and axis
 * sensitivities are read. The fixture queues the events of one frame and then calls beginFrame,
 * after which down, held and up can be read as a short string. Down and up last for a single
 * frame, while held state and pointer position carry over. The settings tests load JSON values or
 * files and expect a fault to be reported with its place and to leave the sensitivities unchanged.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

namespace tall {
namespace {

// These helpers fill in the members that a kind of event does not use with neutral values:
// Key::None for pointer events, a zero position and button 0 for key events.
InputEvent down(Vector2 p, int button = 0) { return {InputEventKind::PointerDown, p, Key::None, button}; }
InputEvent up(Vector2 p, int button = 0) { return {InputEventKind::PointerUp, p, Key::None, button}; }
InputEvent move(Vector2 p) { return {InputEventKind::PointerMove, p, Key::None, 0}; }
InputEvent keyDown(Key k) { return {InputEventKind::KeyDown, Vector2(0.0f), k, 0}; }
InputEvent keyUp(Key k) { return {InputEventKind::KeyUp, Vector2(0.0f), k, 0}; }

// An Input fed by a queue, stepped one frame per call with the events of that frame.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { input_.setSource(&queue_); }
  // Calling this without events still advances the frame number and the time, which is how a test
  // lets a quiet frame pass.
  void frame(std::initializer_list<InputEvent> events = {}) {
    for (const InputEvent& e : events) queue_.push(e);
    input_.beginFrame(frameIndex_, frameIndex_ / 60.0);
    ++frameIndex_;
  }
  // Down, held, up of one button, as a string: easy to read in a failure.
  std::string button(int b = 0) const {
    return std::string(input_.getMouseButtonDown(b) ? "D" : "-") + (input_.getMouseButton(b) ? "H" : "-") +
           (input_.getMouseButtonUp(b) ? "U" : "-");
  }
  std::string key(Key k) const {
    return std::string(input_.getKeyDown(k) ? "D" : "-") + (input_.getKey(k) ? "H" : "-") + (input_.getKeyUp(k) ? "U" : "-");
  }

  // Declared before the Input that points to it, so it is destroyed after it and the source
  // pointer stays valid for the Input's whole life.
  QueuedInput queue_;
  Input input_;
  int frameIndex_ = 0;
};

TEST_F(InputTest, AButtonGoesDownIsHeldAndGoesUpOnSuccessiveFrames) {
  frame();
  EXPECT_EQ(button(), "---");
  frame({down({10, 20})});
  // The press frame reports down and held together.
  EXPECT_EQ(button(), "DH-");
  EXPECT_EQ(input_.mousePosition(), Vector2(10, 20));
  frame();
  EXPECT_EQ(button(), "-H-");
  frame({up({10, 20})});
  // On the release frame held is already false, so a check of held alone misses the frame with the
  // up edge.
  EXPECT_EQ(button(), "--U");
  frame();
  EXPECT_EQ(button(), "---");
}

TEST_F(InputTest, APressAndReleaseInsideOneFrameCountOnce) {
  frame({down({5, 5}), up({5, 5})});
  // Both edges are reported although the button ends the frame released, so a tap shorter than a
  // frame is not lost.
  EXPECT_EQ(button(), "D-U");
  frame();
  EXPECT_EQ(button(), "---");
  // Released and pressed again within a frame: both edges, and it stays held.
  frame({down({5, 5})});
  // The button was held from the frame before. The up and the down both leave an edge, and held
  // follows the last event.
  frame({up({5, 5}), down({6, 6})});
  EXPECT_EQ(button(), "DHU");
}

TEST_F(InputTest, RepeatedEdgesWithoutAChangeAreIgnored) {
  // Nothing was pressed, so this release must not produce an up edge.
  frame({up({0, 0})});
  EXPECT_EQ(button(), "---");
  frame({down({0, 0})});
  // The button is already held, so the second press gives no new down edge.
  frame({down({0, 0})});
  EXPECT_EQ(button(), "-H-");
}

TEST_F(InputTest, ButtonsAreIndependentAndUnknownButtonsReadFalse) {
  // Buttons 7 and -1 are outside the known range. They must read false themselves and must not
  // disturb the state of a real button either.
  frame({down({1, 1}, 1), down({1, 1}, 7), down({1, 1}, -1)});
  EXPECT_EQ(button(0), "---");
  EXPECT_EQ(button(1), "DH-");
  EXPECT_EQ(button(2), "---");
  EXPECT_EQ(button(7), "---");
  EXPECT_EQ(button(-1), "---");
}

TEST_F(InputTest, AxesAreThisFramesMovementTimesSensitivity) {
  frame({move({100, 200})});
  frame({move({110, 190}), move({130, 180})});  // moves within a frame add up
  // From x = 100 to 110 and then 130 makes 30, and from y = 200 to 190 and then 180 makes -20. The
  // default sensitivity of 0.1 scales both.
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 30 * 0.1f);
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse Y"), -20 * 0.1f);
  // The delta is the raw movement, without the sensitivity.
  EXPECT_EQ(input_.mouseDelta(), Vector2(30, -20));
  // An unknown axis reads as zero rather than failing, and names are case sensitive.
  EXPECT_EQ(input_.getAxis("Mouse Z"), 0.0f);
  EXPECT_EQ(input_.getAxis("mouse x"), 0.0f);

  frame();
  // The movement is cleared at the start of a frame, while the position below stays where the last
  // move left it.
  EXPECT_EQ(input_.getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input_.getAxis("Mouse Y"), 0.0f);
  EXPECT_EQ(input_.mousePosition(), Vector2(130, 180));

  // A negative sensitivity is accepted and inverts the axis. An unknown axis or a value that is
  // not a number is refused, and the caller learns of it from the result.
  ASSERT_TRUE(input_.setAxisSensitivity("Mouse Y", -2.0f));
  EXPECT_FALSE(input_.setAxisSensitivity("Mouse Z", 1.0f));
  EXPECT_FALSE(input_.setAxisSensitivity("Mouse X", NAN));
  frame({move({131, 185})});
  // One unit at 0.1, so the refused NaN has left the old sensitivity in place. On y, five units at
  // -2 give -10.
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 0.1f);
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse Y"), -10.0f);
}

TEST_F(InputTest, AFingerLandingElsewhereIsNotMovement) {
  frame({move({10, 10})});
  // A press sets the position without adding to the movement. Otherwise a touch far from the last
  // one would read as a sudden swipe from (10, 10) to (300, 400).
  frame({down({300, 400})});
  EXPECT_EQ(input_.getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input_.mousePosition(), Vector2(300, 400));
  // Only the move counts: 10 units at 0.1 make 1. The release updates the position to (500, 500)
  // but adds no movement.
  frame({move({310, 400}), up({500, 500})});
  EXPECT_FLOAT_EQ(input_.getAxis("Mouse X"), 1.0f);
  EXPECT_EQ(input_.mousePosition(), Vector2(500, 500));
}

TEST_F(InputTest, KeysGoDownAreHeldAndGoUp) {
  frame({keyDown(Key::X)});
  EXPECT_EQ(key(Key::X), "DH-");
  EXPECT_EQ(key(Key::Space), "---");
  frame();
  EXPECT_EQ(key(Key::X), "-H-");
  frame({keyUp(Key::X)});
  EXPECT_EQ(key(Key::X), "--U");
  // A key tapped within one frame shows both edges, as a button does, and a press of Key::None is
  // ignored.
  frame({keyDown(Key::F4), keyUp(Key::F4), keyDown(Key::None)});
  EXPECT_EQ(key(Key::F4), "D-U");
  EXPECT_EQ(key(Key::None), "---");
  frame();
  EXPECT_EQ(key(Key::F4), "---");
}

TEST_F(InputTest, WithoutASourceFramesBringNothingButHeldStateStays) {
  frame({down({1, 1}), keyDown(Key::A), move({2, 2})});
  // Removing the source does not release anything: what was down stays held, as no up event has
  // arrived. Movement and the event list are per frame, so they are empty on the next one.
  input_.setSource(nullptr);
  frame();
  EXPECT_EQ(button(), "-H-");
  EXPECT_EQ(key(Key::A), "-H-");
  EXPECT_EQ(input_.getAxis("Mouse X"), 0.0f);
  EXPECT_TRUE(input_.frameEvents().empty());
}

TEST_F(InputTest, FrameEventsListWhatTheFrameApplied) {
  frame({down({1, 2}), move({3, 4})});
  ASSERT_EQ(input_.frameEvents().size(), 2u);
  EXPECT_EQ(input_.frameEvents()[1], move({3, 4}));
}

TEST(InputScreen, DefaultsToPortrait540By960) {
  Input input;
  EXPECT_EQ(input.screenSize(), Vector2(540, 960));
  input.setScreenSize({1080, 1920});
  EXPECT_EQ(input.screenSize(), Vector2(1080, 1920));
}

TEST(Keys, NamesRoundTripAndIgnoreCase) {
  // Each index from 1 up to the count must have a name that leads back to the same key, so a key
  // added without a name, or with one already taken, fails here.
  for (size_t i = 1; i < kKeyCount; ++i) {
    Key k = static_cast<Key>(i);
    ASSERT_FALSE(keyName(k).empty());
    EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
  }
  EXPECT_EQ(keyName(Key::X), "X");
  EXPECT_EQ(keyName(Key::Digit7), "7");
  EXPECT_EQ(keyFromName("x"), Key::X);
  EXPECT_EQ(keyFromName("space"), Key::Space);
  EXPECT_EQ(keyFromName("ESCAPE"), Key::Escape);
  EXPECT_EQ(keyFromName("f1"), Key::F1);
  // None is not accepted as a key name, so a script cannot ask for it by mistake.
  EXPECT_EQ(keyFromName("None"), std::nullopt);
  EXPECT_EQ(keyFromName(""), std::nullopt);
  // The whole name has to match. A known key as a prefix is not enough.
  EXPECT_EQ(keyFromName("XX"), std::nullopt);
  EXPECT_EQ(keyFromName("f5"), Key::F5);
  EXPECT_EQ(keyFromName("F6"), std::nullopt);
}

TEST(AxisSettings, TheProjectFileLoads) {
  Input input;
  // The file holds 0.1, the same as the default. Setting another value first shows that the load
  // really writes it.
  input.setAxisSensitivity("Mouse X", 5.0f);
  std::string error;
  ASSERT_TRUE(input.loadAxisSettingsFile(std::string(TALL_SOURCE_DIR) + "/assets/settings/input.json", &error)) << error;
  EXPECT_FLOAT_EQ(input.axisSensitivity("Mouse X"), 0.1f);
  EXPECT_FLOAT_EQ(input.axisSensitivity("Mouse Y"), 0.1f);
}

TEST(AxisSettings, OverridesTheNamedAxesOnly) {
  Input input;
  std::string error;
  ASSERT_TRUE(input.loadAxisSettings(nlohmann::json::parse(R"({"axes": {"Mouse Y": {"sensitivity": -0.5}}})"), &error));
  // An axis the settings do not mention keeps the value it had.
  EXPECT_FLOAT_EQ(input.axisSensitivity("Mouse X"), kDefaultAxisSensitivity);
  EXPECT_FLOAT_EQ(input.axisSensitivity("Mouse Y"), -0.5f);
}

// One faulty document and the pieces of text that its error must contain, in no particular order.
struct BadSettings {
  const char* json;
  std::vector<std::string> messageParts;
};

TEST(AxisSettings, FaultsNameTheSourceAndFieldAndChangeNothing) {
  // The cases go from the outermost value inwards: the document, its fields, the axes and their
  // sensitivity. The value 1e300 is a valid double but too large for a float, so it is refused as
  // a number here.
  const BadSettings cases[] = {
      {R"([1])", {"expected an object"}},
      {R"({})", {"missing field \"axes\""}},
      {R"({"axes": {}, "touch": 1})", {"unknown field \"touch\""}},
      {R"({"axes": [1]})", {"field \"axes\"", "an array"}},
      {R"({"axes": {"Mouse Z": {"sensitivity": 1}}})", {"axes.\"Mouse Z\"", "unknown axis"}},
      {R"({"axes": {"Mouse X": 2}})", {"axes.\"Mouse X\"", "expected an object", "2"}},
      {R"({"axes": {"Mouse X": {}}})", {"axes.\"Mouse X\"", "missing field \"sensitivity\""}},
      {R"({"axes": {"Mouse X": {"sensitivity": "fast"}}})", {"axes.\"Mouse X\".sensitivity", "\"fast\""}},
      {R"({"axes": {"Mouse X": {"sensitivity": 1e300}}})", {"axes.\"Mouse X\".sensitivity", "expected a number"}},
      {R"({"axes": {"Mouse X": {"sensitivity": 1, "invert": true}}})", {"unknown field \"invert\""}},
      // The first axis is fine, the second is not: the first must not be applied either.
      {R"({"axes": {"Mouse X": {"sensitivity": 9}, "Mouse Y": {"sensitivity": null}}})", {"axes.\"Mouse Y\".sensitivity"}},
  };
  for (const BadSettings& c : cases) {
    SCOPED_TRACE(c.json);
    Input input;
    std::string error;
    EXPECT_FALSE(input.loadAxisSettings(nlohmann::json::parse(c.json), &error, "input.json"));
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the source name.
    EXPECT_EQ(error.rfind("input.json: ", 0), 0u) << error;
    for (const std::string& part : c.messageParts) EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(input.axisSensitivity("Mouse X"), kDefaultAxisSensitivity);
    EXPECT_EQ(input.axisSensitivity("Mouse Y"), kDefaultAxisSensitivity);
    EXPECT_FALSE(input.loadAxisSettings(nlohmann::json::parse(c.json), nullptr));  // no error wanted: no crash
  }
}

TEST(AxisSettings, FileFaultsNameTheFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tall_input_axis_settings_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string broken = (dir / "input.json").string();
  {
    // The braces close the stream, which flushes the text before the file is loaded.
    std::ofstream out(broken);
    out << "{\n  \"axes\": {\n    \"Mouse X\": {\"sensitivity\": 0.1,}\n  }\n}\n";
  }
  Input input;
  std::string error;
  EXPECT_FALSE(input.loadAxisSettingsFile(broken, &error));
  EXPECT_NE(error.find(broken + ":3:"), std::string::npos) << error;

  {
    std::ofstream out(broken);
    // Unlike 1e300, this is too large even for a double, so the parser itself rejects it before
    // the fields are checked. The number starts at column 38.
    out << "{\"axes\": {\"Mouse X\": {\"sensitivity\": 1e400}}}";
  }
  EXPECT_FALSE(input.loadAxisSettingsFile(broken, &error));
  EXPECT_NE(error.find(broken + ":1:38: JSON number overflow"), std::string::npos) << error;

  std::string missing = (dir / "absent.json").string();
  EXPECT_FALSE(input.loadAxisSettingsFile(missing, &error));
  EXPECT_NE(error.find(missing + ": cannot be opened"), std::string::npos) << error;

  {
    // Opening the stream truncates the file, so nothing of the earlier text remains. This text
    // parses, and the fault is found in the value, yet the message still gives its line and
    // column.
    std::ofstream out(broken);
    out << R"({"axes": {"Mouse X": {"sensitivity": true}}})";
  }
  EXPECT_FALSE(input.loadAxisSettingsFile(broken, &error));
  EXPECT_NE(error.find(broken + ":1:38: field axes.\"Mouse X\".sensitivity"), std::string::npos) << error;
  fs::remove_all(dir);
}

// One faulty settings file with the exact place and message expected for it. The name also serves
// as the test's suffix and as part of its folder name.
struct PlacedFault {
  const char* name;
  const char* text;
  std::string at;       // ":line:column"
  std::string message;  // what follows the place
};

// Shows the case by its name in GoogleTest's output instead of a dump of the struct.
void PrintTo(const PlacedFault& c, std::ostream* os) { *os << c.name; }

class AxisFileFaultTest : public ::testing::TestWithParam<PlacedFault> {};

TEST_P(AxisFileFaultTest, NamesTheFileLineAndColumnAndTheLikelyKeyAndChangesNothing) {
  namespace fs = std::filesystem;
  const PlacedFault& c = GetParam();
  // The case name is part of the folder, so cases running at the same time in different processes
  // or one after another do not share a file.
  fs::path dir = fs::temp_directory_path() / ("tall_input_axis_place_" + std::to_string(::getpid()) + "_" + c.name);
  fs::create_directories(dir);
  const std::string path = (dir / "input.json").string();
  std::ofstream(path) << c.text;
  Input input;
  std::string error;
  EXPECT_FALSE(input.loadAxisSettingsFile(path, &error));
  // The whole message is compared, so a change of wording in the loader has to be repeated in the
  // cases below.
  EXPECT_EQ(error, path + c.at + ": " + c.message);
  EXPECT_EQ(input.axisSensitivity("Mouse X"), kDefaultAxisSensitivity);
  EXPECT_EQ(input.axisSensitivity("Mouse Y"), kDefaultAxisSensitivity);
  fs::remove_all(dir);
}

// A place points at the value, not at its key: in the second line of the first case the key starts
// at column 3 and its value at column 11. A missing field has no value of its own, so the
// enclosing object's opening brace is given instead. The case names become part of the test names
// and so must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AxisSettings, AxisFileFaultTest,
    ::testing::Values(
        PlacedFault{"MisspeltTopKey", "{\n  \"axis\": {}\n}", ":2:11",
                    "unknown field \"axis\" (expected \"axes\") (did you mean axes?)"},
        PlacedFault{"MisspeltAxis", "{\n  \"axes\": {\n    \"Mouse x\": {\"sensitivity\": 1}\n  }\n}", ":3:16",
                    "field axes.\"Mouse x\": unknown axis (known: \"Mouse X\", \"Mouse Y\") (did you mean Mouse X?)"},
        PlacedFault{"MisspeltField", "{\n  \"axes\": {\n    \"Mouse X\": {\"sensitivty\": 1}\n  }\n}", ":3:31",
                    "field axes.\"Mouse X\": unknown field \"sensitivty\" (expected \"sensitivity\") (did you mean sensitivity?)"},
        PlacedFault{"WrongType", "{\n  \"axes\": {\n    \"Mouse Y\": {\"sensitivity\": true}\n  }\n}", ":3:32",
                    "field axes.\"Mouse Y\".sensitivity: expected a number, found true"},
        PlacedFault{"OutOfFloatRange", "{\n  \"axes\": {\n    \"Mouse Y\": {\"sensitivity\": 1e300}\n  }\n}", ":3:32",
                    "field axes.\"Mouse Y\".sensitivity: expected a number, found 1e+300"},
        PlacedFault{"MissingField", "{\n  \"axes\": {\n    \"Mouse Y\": {}\n  }\n}", ":3:16",
                    "field axes.\"Mouse Y\": missing field \"sensitivity\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tall
