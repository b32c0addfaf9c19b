// Pointer and key input for the frame loop: buttons, the pointer position, the "Mouse X" and "Mouse Y"
// axes and keys. Screen pixels, origin at the screen's bottom-left corner, y up (hosts convert to this).
#pragma once

#include "platform/core/math.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tall {

struct JsonDocument;

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Space, Escape, Enter, Tab, Backspace, Left, Right, Up, Down,
  F1, F2, F3, F4, F5,
  Count
};
inline constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

// "A".."Z", "0".."9", "Space", "Escape", "Enter", "Tab", "Backspace", "Left", "Right", "Up", "Down",
// "F1".."F5"; "None" for Key::None.
std::string_view keyName(Key key);
// The key a name stands for, ignoring letter case; nothing for an unknown name or "None".
std::optional<Key> keyFromName(std::string_view name);

inline constexpr int kMouseButtonCount = 3;  // 0 is the pointer or finger
inline constexpr std::string_view kAxisMouseX = "Mouse X";
inline constexpr std::string_view kAxisMouseY = "Mouse Y";
inline constexpr float kDefaultAxisSensitivity = 0.1f;
inline constexpr Vector2 kDefaultScreenSize{540.0f, 960.0f};  // portrait

// How far in from each edge of the screen, in pixels, the part begins that nothing covers: a
// phone's notch or camera cut-out and status bar at the top, its home bar at the bottom, rounded
// corners. The UI keeps its buttons and labels inside; the 3D view still fills the whole screen.
struct SafeInsets {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  bool operator==(const SafeInsets&) const = default;
};
// The safe rectangle of a screen: min and max corners in pixels (origin bottom-left, y up). Insets
// that are negative or not finite count as 0; insets that meet leave an empty rectangle where they
// meet, never one turned inside out.
struct SafeRect {
  Vector2 min{0.0f}, max{0.0f};
};
SafeRect safeRectOf(Vector2 screenSize, SafeInsets insets);

enum class InputEventKind : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };

struct InputEvent {
  InputEventKind kind = InputEventKind::PointerMove;
  Vector2 position{0.0f};  // pointer events: where the pointer is, in screen pixels
  Key key = Key::None;     // key events
  int button = 0;          // PointerDown and PointerUp

  bool operator==(const InputEvent&) const = default;
};

// Where a frame's events come from: a script, a recording, or a host's window or page.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events of frame `frameIndex` (game time `time`, seconds) to `out`, oldest first.
  virtual void poll(int frameIndex, double time, std::vector<InputEvent>& out) = 0;
};

// Events pushed between frames (by a host's window callbacks, say), handed out at the next poll.
class QueuedInput : public InputSource {
 public:
  void push(const InputEvent& event) { queue_.push_back(event); }
  void poll(int frameIndex, double time, std::vector<InputEvent>& out) override;

 private:
  std::vector<InputEvent> queue_;
};

// Plays a JSON input script: an array of steps, each with a trigger, "frame": N (fires on the first
// frame >= N) or "time": S (on the first frame whose game time >= S, compared exactly: with a summed
// time step, pick S a little below the frame meant), and one action:
//   {"press": [x, y]}, {"move": [x, y]}, {"release": [x, y]} ([] or null: where the pointer is),
//   "button": B beside press or release (default 0),
//   {"key": "X"} (down and up in the same frame), {"keyDown": "X"}, {"keyUp": "X"},
//   {"drag": {"from": [x, y], "to": [x, y], "frames": N}}: press at "from", one even step on each
//   of the next N frames, and the release on the frame after the last step, so every step is
//   seen while the button is held.
// Steps fire in the order of their triggers whatever their order in the file. On one frame the
// rest of a drag under way comes first, then frame steps by frame, then time steps by time;
// ties keep the file's order. Steps are counted from 0 in error messages, as in the array.
class ScriptedInput : public InputSource {
 public:
  // `sourceName` (a file name, say) starts every error message.
  static std::optional<ScriptedInput> parse(const nlohmann::json& script, std::string_view sourceName,
                                            std::string& error);
  // The same for a parsed file: its name, line and column start every error message.
  static std::optional<ScriptedInput> parseDocument(const JsonDocument& doc, std::string& error);
  static std::optional<ScriptedInput> load(const std::string& path, std::string& error);

  void poll(int frameIndex, double time, std::vector<InputEvent>& out) override;
  // Whether every step has fired, drags included.
  bool finished() const;

 private:
  enum class Action : uint8_t { Press, Move, Release, Tap, KeyDown, KeyUp, Drag };
  struct Step {
    int frame = -1;  // -1: triggered by `time`
    double time = 0.0;
    Action action = Action::Move;
    std::optional<Vector2> position;  // drag: from
    Vector2 to{0.0f};
    int frames = 1;
    int button = 0;
    Key key = Key::None;
  };
  // A drag under way; its steps are made as their frames come, so a long drag costs no memory.
  struct ActiveDrag {
    int startFrame = 0;
    Vector2 from{0.0f}, to{0.0f};
    int frames = 1;
    int stepsDone = 0;  // moves made, plus 1 once released
  };
  friend class ScriptParser;

  void fire(const Step& step, int frameIndex, std::vector<InputEvent>& out);
  void emit(const InputEvent& event, std::vector<InputEvent>& out);
  void continueDrags(int frameIndex, std::vector<InputEvent>& out);

  std::vector<Step> frameSteps_;
  std::vector<Step> timeSteps_;
  size_t nextFrameStep_ = 0;
  size_t nextTimeStep_ = 0;
  std::vector<ActiveDrag> drags_;
  Vector2 pointer_{0.0f};
};

// Passes another source's events through and keeps each with its frame, so that the session can
// be saved as a script (frame steps only) that ScriptedInput replays to the same states.
class InputRecorder : public InputSource {
 public:
  // `inner` must outlive the recorder.
  explicit InputRecorder(InputSource& inner) : inner_(&inner) {}
  void poll(int frameIndex, double time, std::vector<InputEvent>& out) override;

  // Events that Input ignores (Key::None, a button number it does not track) are left out.
  nlohmann::json toScript() const;
  // On failure `error` names the file and the reason.
  bool save(const std::string& path, std::string& error) const;
  const std::vector<std::pair<int, InputEvent>>& events() const { return events_; }

 private:
  InputSource* inner_;
  std::vector<std::pair<int, InputEvent>> events_;
};

// The input state of the current frame. The frame loop calls beginFrame once per frame, before
// the ticks; everything else reads what that frame brought.
class Input {
 public:
  // The source is not owned and must outlive its use here; nullptr (the start) gives no events.
  // A host swaps in its own source, a test or the headless host a ScriptedInput.
  void setSource(InputSource* source) { source_ = source; }
  InputSource* source() const { return source_; }

  // Forgets the last frame's presses, releases and movement, then applies this frame's events.
  // Presses and releases of a button it does not track, and key events for Key::None, are ignored.
  void beginFrame(int frameIndex, double time);
  // The events the current frame applied, in order (for traces).
  const std::vector<InputEvent>& frameEvents() const { return events_; }

  // Went down this frame; held at the end of this frame; went up this frame. A press and a
  // release inside one frame count as one down and one up, and the button ends up not held.
  bool getMouseButtonDown(int button) const;
  bool getMouseButton(int button) const;
  bool getMouseButtonUp(int button) const;
  Vector2 mousePosition() const { return position_; }
  // The pointer's movement this frame, in pixels. Only moves count: a press or release at a new
  // place (a finger landing) puts the pointer there without moving it.
  Vector2 mouseDelta() const { return delta_; }

  // "Mouse X" and "Mouse Y": this frame's movement times the axis sensitivity; 0 for other names.
  float getAxis(std::string_view name) const;
  float axisSensitivity(std::string_view name) const;
  // False (and nothing changes) for an unknown axis or a sensitivity that is not finite.
  bool setAxisSensitivity(std::string_view name, float sensitivity);
  // Reads {"axes": {"Mouse X": {"sensitivity": 0.1}, ...}}; axes left out keep their value. On a
  // fault nothing changes and `error` (may be null) names the source and the field.
  bool loadAxisSettings(const nlohmann::json& settings, std::string* error,
                        std::string_view sourceName = "input settings");
  // The same for a parsed file: its name, line and column start every error message.
  bool loadAxisSettingsDocument(const JsonDocument& doc, std::string* error);
  bool loadAxisSettingsFile(const std::string& path, std::string* error);

  bool getKeyDown(Key key) const;
  bool getKey(Key key) const;
  bool getKeyUp(Key key) const;

  Vector2 screenSize() const { return screenSize_; }
  void setScreenSize(Vector2 size) { screenSize_ = size; }
  // The host's safe area on this screen (none unless the host sets it).
  SafeInsets safeInsets() const { return safeInsets_; }
  void setSafeInsets(SafeInsets insets) { safeInsets_ = insets; }

 private:
  void apply(const InputEvent& event);
  bool readAxisSettings(const nlohmann::json& settings, std::string* error, std::string_view sourceName,
                        std::string_view text);

  InputSource* source_ = nullptr;
  std::vector<InputEvent> events_;
  std::array<bool, kMouseButtonCount> held_{}, down_{}, up_{};
  std::array<bool, kKeyCount> keyHeld_{}, keyDown_{}, keyUp_{};
  Vector2 position_{0.0f};
  Vector2 delta_{0.0f};
  Vector2 sensitivity_{kDefaultAxisSensitivity, kDefaultAxisSensitivity};
  Vector2 screenSize_ = kDefaultScreenSize;
  SafeInsets safeInsets_;
};

}  // namespace tall
