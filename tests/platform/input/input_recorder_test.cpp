/*
 * Checks that input passing through an InputRecorder can be turned into a script that replays to
 * the same state. A source is run through a new Input, a snapshot of buttons, keys, pointer
 * position and axes is taken after each beginFrame, and the list is compared with that of the
 * replayed script. The runs number their frames from zero and use the same time step, so snapshots
 * match by index.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tall {
namespace {

using nlohmann::json;

// Everything a component could read from Input on one frame.
struct FrameState {
  // Three entries per button in that order, so the held state of button 2 is at index 2 * 3 + 1 =
  // 7.
  std::vector<bool> buttons;  // down, held, up per button
  std::vector<bool> keys;     // down, held, up per key
  Vector2 position{0.0f};
  float axisX = 0.0f, axisY = 0.0f;

  // Defaulted, so a member added later takes part in the comparison by itself. Floats are compared
  // exactly, which means coordinates must survive the trip through the script without rounding.
  bool operator==(const FrameState&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages. Keys are compared but
// left out of the text.
void PrintTo(const FrameState& s, std::ostream* os) {
  *os << "pos (" << s.position.x << ", " << s.position.y << ") axes (" << s.axisX << ", " << s.axisY << ") buttons ";
  for (bool b : s.buttons) *os << (b ? '1' : '0');
}

FrameState snapshot(const Input& input) {
  FrameState s;
  for (int b = 0; b < kMouseButtonCount; ++b) {
    s.buttons.push_back(input.getMouseButtonDown(b));
    s.buttons.push_back(input.getMouseButton(b));
    s.buttons.push_back(input.getMouseButtonUp(b));
  }
  for (size_t k = 0; k < kKeyCount; ++k) {
    s.keys.push_back(input.getKeyDown(static_cast<Key>(k)));
    s.keys.push_back(input.getKey(static_cast<Key>(k)));
    s.keys.push_back(input.getKeyUp(static_cast<Key>(k)));
  }
  s.position = input.mousePosition();
  s.axisX = input.getAxis("Mouse X");
  s.axisY = input.getAxis("Mouse Y");
  return s;
}

// Runs `frames` frames of a source through a fresh Input at 60 frames per second.
std::vector<FrameState> run(InputSource& source, int frames) {
  // The Input is new for each run, so no held button or pointer position carries over from an
  // earlier one.
  Input input;
  input.setSource(&source);
  std::vector<FrameState> states;
  for (int f = 0; f < frames; ++f) {
    input.beginFrame(f, f / 60.0);
    states.push_back(snapshot(input));
  }
  return states;
}

// ASSERT macros cannot be used in a function that returns a value. A failed parse is therefore
// recorded and an empty script returned, so the caller can go on.
ScriptedInput parseOrFail(const json& script) {
  std::string error;
  std::optional<ScriptedInput> parsed = ScriptedInput::parse(script, "recording", error);
  EXPECT_TRUE(parsed.has_value()) << error;
  return parsed ? *parsed : *ScriptedInput::parse(json::array(), "", error);
}

// Mixes entries placed by time and by frame, listed out of frame order, with fractional
// coordinates, a release without a position, and a press and release on one frame. At 60 frames
// per second 0.05 s is frame 3.
const char* kSession = R"([
  {"time": 0.05, "drag": {"from": [270.5, 100.25], "to": [123.4, 877.7], "frames": 7}},
  {"frame": 1, "key": "X"},
  {"frame": 2, "keyDown": "Space"},
  {"frame": 14, "keyUp": "Space"},
  {"frame": 12, "press": [10.1, 10.2], "button": 1},
  {"frame": 13, "move": [0.3, 959.9]},
  {"frame": 13, "release": [], "button": 1},
  {"frame": 15, "press": [1, 1]},
  {"frame": 15, "release": [2, 2]}
])";

TEST(InputRecorder, ARecordedSessionReplaysToTheSameStates) {
  // The last scripted event is on frame 15, so some quiet frames at the end are compared too.
  const int frames = 20;
  ScriptedInput original = parseOrFail(json::parse(kSession));
  // A separate copy is played here, so the recorder below starts from a script that has not been
  // run.
  ScriptedInput direct = original;
  const std::vector<FrameState> expected = run(direct, frames);

  InputRecorder recorder(original);
  EXPECT_EQ(run(recorder, frames), expected) << "the recorder must pass events through unchanged";

  ScriptedInput replay = parseOrFail(recorder.toScript());
  EXPECT_EQ(run(replay, frames), expected);
}

TEST(InputRecorder, EventStreamsNoScriptWouldWriteReplayToo) {
  // Hover moves, a release far from the last move, a held right button, and events Input ignores.
  QueuedInput queue;
  InputRecorder recorder(queue);
  Input live;
  live.setSource(&recorder);
  std::vector<std::vector<InputEvent>> perFrame = {
      {{InputEventKind::PointerMove, {3.25f, 4.5f}, Key::None, 0}},
      {{InputEventKind::PointerDown, {3.25f, 4.5f}, Key::None, 2}, {InputEventKind::KeyDown, {}, Key::None, 0}},
      {},
      {{InputEventKind::PointerMove, {0.1f, 0.2f}, Key::None, 0}, {InputEventKind::PointerUp, {500, 900}, Key::None, 2}},
      {{InputEventKind::PointerDown, {1, 1}, Key::None, 9}, {InputEventKind::KeyDown, {}, Key::Digit3, 0}},
      {{InputEventKind::KeyUp, {}, Key::Digit3, 0}},
  };
  std::vector<FrameState> expected;
  for (size_t f = 0; f < perFrame.size(); ++f) {
    // The events must be queued before beginFrame, which takes them from the source through the
    // recorder.
    for (const InputEvent& e : perFrame[f]) queue.push(e);
    live.beginFrame(static_cast<int>(f), f / 60.0);
    expected.push_back(snapshot(live));
  }

  ScriptedInput replay = parseOrFail(recorder.toScript());
  EXPECT_EQ(run(replay, static_cast<int>(perFrame.size())), expected);
}

TEST(InputRecorder, SavedRecordingsLoadAndReplay) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tall_input_recorder_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "session.json").string();

  ScriptedInput original = parseOrFail(json::parse(kSession));
  ScriptedInput direct = original;
  const std::vector<FrameState> expected = run(direct, 20);
  InputRecorder recorder(original);
  // The states are not needed, but the run is: the recorder can save only what has passed through
  // it.
  run(recorder, 20);

  std::string error;
  ASSERT_TRUE(recorder.save(path, error)) << error;
  std::optional<ScriptedInput> loaded = ScriptedInput::load(path, error);
  ASSERT_TRUE(loaded.has_value()) << error;
  EXPECT_EQ(run(*loaded, 20), expected);

  // The folder in this path is never created, so the file cannot be opened for writing.
  const std::string unwritable = (dir / "missing-folder" / "session.json").string();
  EXPECT_FALSE(recorder.save(unwritable, error));
  EXPECT_NE(error.find(unwritable), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tall
