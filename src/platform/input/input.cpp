/*
 * Turns a stream of input events into per-frame state for the mouse, the keys and two mouse axes,
 * and reads the axis sensitivities from JSON. beginFrame has to run once per frame before the
 * queries: it clears the one-frame flags and the pointer delta, polls the source, and applies the
 * events in order. Held state carries over between frames. Settings are checked in full on a copy
 * before they replace the current ones. A separate helper works out the screen rectangle left
 * inside the insets.
 */
#include "platform/input/input.h"

#include "platform/json/json.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tall {
namespace {

// Checked both when events are applied and in the getters, so an out-of-range button is ignored or
// reads as false instead of indexing past the arrays.
bool validButton(int button) { return button >= 0 && button < kMouseButtonCount; }

size_t keyIndex(Key key) { return static_cast<size_t>(key); }
bool validKey(Key key) { return key != Key::None && keyIndex(key) < kKeyCount; }

// Returns false in every case, so a caller can report and leave in one statement; a null error
// just drops the message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

// Hands over everything queued since the last poll, whatever the frame index or time, and empties
// the queue so that no event is delivered twice.
void QueuedInput::poll(int, double, std::vector<InputEvent>& out) {
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

void Input::beginFrame(int frameIndex, double time) {
  down_ = {};
  up_ = {};
  keyDown_ = {};
  keyUp_ = {};
  delta_ = Vector2(0.0f);
  events_.clear();
  // Without a source the one-frame flags are still cleared, but held buttons and keys stay as they
  // were.
  if (source_ == nullptr) return;
  source_->poll(frameIndex, time, events_);
  for (const InputEvent& event : events_) apply(event);
}

void Input::apply(const InputEvent& event) {
  switch (event.kind) {
    case InputEventKind::PointerMove:
      // Moves within a frame add up: from x = 10 to 14 and then 20 the delta is 4 + 6 = 10.
      delta_ += event.position - position_;
      position_ = event.position;
      break;
    case InputEventKind::PointerDown:
      if (!validButton(event.button)) break;
      // A press sets the position without adding to the delta, so a touch landing far from the
      // last one does not read as a drag.
      position_ = event.position;
      if (!held_[event.button]) {
        held_[event.button] = true;
        down_[event.button] = true;
      }
      break;
    case InputEventKind::PointerUp:
      if (!validButton(event.button)) break;
      position_ = event.position;
      // Only a held button can be released, so a stray release sets no flag. A press and release
      // within one frame set both flags and leave the button not held.
      if (held_[event.button]) {
        held_[event.button] = false;
        up_[event.button] = true;
      }
      break;
    case InputEventKind::KeyDown:
      // Repeated KeyDown events for a key already held are ignored, so keyDown_ marks only the
      // first.
      if (validKey(event.key) && !keyHeld_[keyIndex(event.key)]) {
        keyHeld_[keyIndex(event.key)] = true;
        keyDown_[keyIndex(event.key)] = true;
      }
      break;
    case InputEventKind::KeyUp:
      if (validKey(event.key) && keyHeld_[keyIndex(event.key)]) {
        keyHeld_[keyIndex(event.key)] = false;
        keyUp_[keyIndex(event.key)] = true;
      }
      break;
  }
}

bool Input::getMouseButtonDown(int button) const { return validButton(button) && down_[button]; }
bool Input::getMouseButton(int button) const { return validButton(button) && held_[button]; }
bool Input::getMouseButtonUp(int button) const { return validButton(button) && up_[button]; }

bool Input::getKeyDown(Key key) const { return validKey(key) && keyDown_[keyIndex(key)]; }
bool Input::getKey(Key key) const { return validKey(key) && keyHeld_[keyIndex(key)]; }
bool Input::getKeyUp(Key key) const { return validKey(key) && keyUp_[keyIndex(key)]; }

// The frame's summed movement times the sensitivity, with no scaling by time: a delta of 10 at
// sensitivity 0.1 gives 1. An unknown name reads as 0.
float Input::getAxis(std::string_view name) const {
  if (name == kAxisMouseX) return delta_.x * sensitivity_.x;
  if (name == kAxisMouseY) return delta_.y * sensitivity_.y;
  return 0.0f;
}

float Input::axisSensitivity(std::string_view name) const {
  if (name == kAxisMouseX) return sensitivity_.x;
  if (name == kAxisMouseY) return sensitivity_.y;
  return 0.0f;
}

bool Input::setAxisSensitivity(std::string_view name, float sensitivity) {
  if (!std::isfinite(sensitivity)) return false;
  if (name == kAxisMouseX) sensitivity_.x = sensitivity;
  else if (name == kAxisMouseY) sensitivity_.y = sensitivity;
  else return false;
  return true;
}

// No source text is passed on, so messages name the source without a line and column.
bool Input::loadAxisSettings(const nlohmann::json& settings, std::string* error, std::string_view sourceName) {
  return readAxisSettings(settings, error, sourceName, {});
}

bool Input::loadAxisSettingsDocument(const JsonDocument& doc, std::string* error) {
  return readAxisSettings(doc.root, error, doc.file, doc.text);
}

bool Input::readAxisSettings(const nlohmann::json& settings, std::string* error, std::string_view sourceName,
                             std::string_view text) {
  // "<source>:<line>:<column>" at the value of `pointer` (or what holds it), when the text is known.
  auto at = [&](const std::string& pointer) {
    std::string s(sourceName);
    TextPlace place;
    if (!text.empty() && placeOfPointer(text, pointer, place))
      s += ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
    return s;
  };
  if (!settings.is_object())
    return fail(error, at("") + ": expected an object with \"axes\", found " + describeJson(settings));
  auto axes = settings.find("axes");
  // Unknown fields are looked for before a missing "axes" is reported, so a misspelled name gets
  // the message that can suggest the right one.
  for (const auto& [name, value] : settings.items()) {
    if (name != "axes") {
      return fail(error, at("/" + pointerToken(name)) + ": unknown field " + jsonQuoted(name) + " (expected \"axes\")" +
                             didYouMean(name, {"axes"}));
    }
  }
  if (axes == settings.end()) return fail(error, at("") + ": missing field \"axes\"");
  if (!axes->is_object())
    return fail(error, at("/axes") + ": field \"axes\": expected an object, found " + describeJson(*axes));

  // Checked whole before anything changes, so a bad file leaves the old sensitivities in place.
  Vector2 next = sensitivity_;
  // An axis the settings leave out keeps its present sensitivity, because next started as a copy.
  for (const auto& [name, axis] : axes->items()) {
    const std::string field = "field axes." + jsonQuoted(name);
    const std::string pointer = "/axes/" + pointerToken(name);
    float* slot = name == kAxisMouseX ? &next.x : name == kAxisMouseY ? &next.y : nullptr;
    if (slot == nullptr) {
      return fail(error, at(pointer) + ": " + field + ": unknown axis (known: \"Mouse X\", \"Mouse Y\")" +
                             didYouMean(name, {std::string(kAxisMouseX), std::string(kAxisMouseY)}));
    }
    if (!axis.is_object())
      return fail(error, at(pointer) + ": " + field + ": expected an object, found " + describeJson(axis));
    for (const auto& [key, unused] : axis.items()) {
      if (key != "sensitivity") {
        return fail(error, at(pointer + "/" + pointerToken(key)) + ": " + field + ": unknown field " + jsonQuoted(key) +
                               " (expected \"sensitivity\")" + didYouMean(key, {"sensitivity"}));
      }
    }
    // The limit below is written as a negated comparison so that a NaN, for which every comparison
    // is false, is rejected too.
    auto sensitivity = axis.find("sensitivity");
    if (sensitivity == axis.end()) return fail(error, at(pointer) + ": " + field + ": missing field \"sensitivity\"");
    // Range check before narrowing: a double beyond float's range does not convert.
    if (!sensitivity->is_number() || !(std::fabs(sensitivity->get<double>()) <= FLT_MAX)) {
      return fail(error, at(pointer + "/sensitivity") + ": " + field + ".sensitivity: expected a number, found " +
                             describeJson(*sensitivity));
    }
    *slot = static_cast<float>(sensitivity->get<double>());
  }
  sensitivity_ = next;
  return true;
}

bool Input::loadAxisSettingsFile(const std::string& path, std::string* error) {
  JsonDocument doc;
  std::string readError;
  if (!readJsonDocument(path, doc, readError)) return fail(error, readError);
  return loadAxisSettingsDocument(doc, error);
}

// The origin is at the bottom left: the left and bottom insets move the low corner, the right and
// top ones the high corner. Negative, infinite or NaN insets count as 0, and a negative screen
// size is raised to 0.
SafeRect safeRectOf(Vector2 screenSize, SafeInsets insets) {
  const auto inset = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
  const Vector2 size(std::max(0.0f, screenSize.x), std::max(0.0f, screenSize.y));
  Vector2 lo(inset(insets.left), inset(insets.bottom));
  Vector2 hi(size.x - inset(insets.right), size.y - inset(insets.top));
  // Insets that meet or cross: an empty rectangle between them, inside the screen.
  for (int k = 0; k < 2; ++k) {
    // On a width of 100, insets of 80 and 60 give lo = 80 and hi = 40, and both become 60. The
    // clamp matters for oversized insets: 300 and 0 have their middle at 200, which is brought
    // back to 100.
    if (lo[k] > hi[k]) lo[k] = hi[k] = std::clamp((lo[k] + hi[k]) * 0.5f, 0.0f, size[k]);
  }
  return SafeRect{lo, hi};
}

}  // namespace tall
