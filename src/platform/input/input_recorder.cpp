#include "platform/input/input.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tall {

using nlohmann::json;

void InputRecorder::poll(int frameIndex, double time, std::vector<InputEvent>& out) {
  size_t first = out.size();
  inner_->poll(frameIndex, time, out);
  for (size_t i = first; i < out.size(); ++i) events_.emplace_back(frameIndex, out[i]);
}

json InputRecorder::toScript() const {
  json script = json::array();
  for (const auto& [frame, event] : events_) {
    // Input ignores events for no key or for a button it does not track; a script cannot name them.
    bool isKey = event.kind == InputEventKind::KeyDown || event.kind == InputEventKind::KeyUp;
    bool pointerButton = event.kind == InputEventKind::PointerDown || event.kind == InputEventKind::PointerUp;
    if (isKey && (event.key == Key::None || static_cast<size_t>(event.key) >= kKeyCount)) continue;
    if (pointerButton && (event.button < 0 || event.button >= kMouseButtonCount)) continue;
    json step = {{"frame", frame}};
    // Floats go through JSON as doubles, which hold them exactly: replay sees the same positions.
    json position = json::array({event.position.x, event.position.y});
    switch (event.kind) {
      case InputEventKind::PointerDown: step["press"] = position; break;
      case InputEventKind::PointerMove: step["move"] = position; break;
      case InputEventKind::PointerUp: step["release"] = position; break;
      case InputEventKind::KeyDown: step["keyDown"] = keyName(event.key); break;
      case InputEventKind::KeyUp: step["keyUp"] = keyName(event.key); break;
    }
    if (pointerButton && event.button != 0) step["button"] = event.button;
    script.push_back(std::move(step));
  }
  return script;
}

bool InputRecorder::save(const std::string& path, std::string& error) const {
  // One step per line: long recordings stay readable and diff well.
  std::string text = "[\n";
  const json script = toScript();
  for (size_t i = 0; i < script.size(); ++i) text += "  " + script[i].dump() + (i + 1 < script.size() ? ",\n" : "\n");
  text += "]\n";
  const auto failed = [&](const char* what) {
    error = path + what + std::error_code(errno, std::generic_category()).message();
    return false;
  };
  errno = 0;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return failed(": cannot be written: ");
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  const int writeErrno = errno;
  if (std::fclose(out) != 0 || !written) {
    if (!written) errno = writeErrno;
    return failed(": writing failed: ");
  }
  return true;
}

}  // namespace tall
