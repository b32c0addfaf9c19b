// The input source a host runs the game on: the script's events, when there is one, then the
// events pushed since the last frame (the window's mouse and keys, the --play press).
#pragma once

#include "platform/input/input.h"

namespace tall {

class HostInput : public InputSource {
 public:
  // Not owned; must outlive its use here. Null: no script.
  void setScript(ScriptedInput* script) { script_ = script; }
  void push(const InputEvent& event) { queue_.push(event); }
  QueuedInput& queue() { return queue_; }

  void poll(int frameIndex, double time, std::vector<InputEvent>& out) override {
    if (script_) script_->poll(frameIndex, time, out);
    queue_.poll(frameIndex, time, out);
  }

 private:
  ScriptedInput* script_ = nullptr;
  QueuedInput queue_;
};

}  // namespace tall
