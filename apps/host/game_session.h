// One run of the game as every host sets it up: the engine over the content folder, the game's
// components, the settings store, the input source (script, window events, the --play press),
// the optional trace and the first scene.
#pragma once

#include "host/host_input.h"
#include "host/option_reader.h"
#include "platform/engine/engine.h"

#include <memory>
#include <optional>
#include <string>

namespace tall {

class Autopilot;
class LevelTally;
class PlayPresser;
class TraceWriter;

class GameSession {
 public:
  // Null with `error` (one line naming the file or the scene) when the run cannot start.
  static std::unique_ptr<GameSession> open(const SessionOptions& options, Vector2 screenSize, std::string& error);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  Engine& engine() { return *engine_; }
  // Where a window pushes its events; they reach the game at the next frame.
  HostInput& input() { return input_; }

  // Sets the screen size the frame's input and UI work in (a window's framebuffer).
  void setScreenSize(Vector2 size) { engine_->input.setScreenSize(size); }
  // One frame of `dt` seconds (the --play press, when asked, goes in first).
  void runFrame(float dt);
  // The trace's closing line, when tracing.
  void finish();

 private:
  GameSession() = default;

  // Declared in the order they are needed; each goes away before what it uses.
  std::optional<ScriptedInput> script_;
  HostInput input_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<PlayPresser> presser_;
  std::unique_ptr<Autopilot> autopilot_;
  std::unique_ptr<LevelTally> tally_;
};

// A scene named by index ("3") or by name ("Level2"); -1 when the build has no such scene.
int resolveScene(const SceneManager& scenes, const std::string& nameOrIndex);

}  // namespace tall
