/*
 * Turns a JSON array of steps into input events, frame by frame. The parser checks one step at a
 * time, stops at the first fault, and sorts good steps into two lists, one by frame and one by
 * time. Polling advances a cursor through each list, so a fired step does not fire again. A drag
 * outlives its step as a small record that later polls turn into moves and a release. Every event
 * leaves through one function that remembers the pointer's position, which is how a release
 * without a position knows where to happen.
 */
#include "platform/input/input.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace tall {

using nlohmann::json;

// Turns script JSON into steps; every fault names the source, the step and the field.
class ScriptParser {
 public:
  using Step = ScriptedInput::Step;
  using Action = ScriptedInput::Action;

  // `text`, when given, is the script's own text: faults then say the line and column too.
  ScriptParser(std::string_view source, std::string_view text, std::string& error)
      : source_(source), text_(text), error_(error) {}

  // The first bad step discards the whole script, so a caller gets either a complete script or
  // nothing.
  std::optional<ScriptedInput> parse(const json& script) {
    if (!script.is_array()) {
      error_ = std::string(source_) + ": expected an array of steps, found " + describeJson(script);
      return std::nullopt;
    }
    ScriptedInput input;
    for (size_t i = 0; i < script.size(); ++i) {
      // Set before the step is parsed, because place() and fault() read it to say which step is at
      // fault.
      index_ = i;
      Step step;
      if (!parseStep(script[i], step)) return std::nullopt;
      (step.frame >= 0 ? input.frameSteps_ : input.timeSteps_).push_back(step);
    }
    // poll() stops at the first step that is not yet due, so an unsorted list would hold back
    // steps behind a later one. The sort is stable so that a press and a release on the same frame
    // keep their order.
    std::stable_sort(input.frameSteps_.begin(), input.frameSteps_.end(),
                     [](const Step& a, const Step& b) { return a.frame < b.frame; });
    std::stable_sort(input.timeSteps_.begin(), input.timeSteps_.end(),
                     [](const Step& a, const Step& b) { return a.time < b.time; });
    return input;
  }

 private:
  static constexpr const char* kActions[] = {"press", "move", "release", "key", "keyDown", "keyUp", "drag"};

  // Starts at 1 so that "None", which keyFromName() refuses, is never suggested.
  static std::vector<std::string> keyNames() {
    std::vector<std::string> names;
    for (size_t i = 1; i < kKeyCount; ++i) names.emplace_back(keyName(static_cast<Key>(i)));
    return names;
  }

  static std::vector<std::string> stepKeys() {
    std::vector<std::string> keys(std::begin(kActions), std::end(kActions));
    keys.insert(keys.end(), {"frame", "time", "button"});
    return keys;
  }

  // "<source>:<line>:<column>" at the step's `field` ("drag.from": the step's drag, its from);
  // without the script's text, the source alone.
  std::string place(const std::string& field) const {
    std::string s(source_);
    if (text_.empty()) return s;
    // Builds a JSON pointer: step 3 with field "drag.from" gives "/3/drag/from", and an empty
    // field gives "/3", the step itself.
    std::string pointer = "/" + std::to_string(index_);
    if (!field.empty()) {
      pointer += "/";
      for (char c : field) pointer += c == '.' ? '/' : c;
    }
    TextPlace at;
    if (placeOfPointer(text_, pointer, at)) s += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    return s;
  }

  // Returns false in every case, so a check can report and leave in one statement.
  bool fault(const std::string& field, const std::string& message) {
    error_ = place(field) + ": step " + std::to_string(index_) + ": ";
    if (!field.empty()) error_ += "field \"" + field + "\": ";
    error_ += message;
    return false;
  }
  bool expected(const std::string& field, const std::string& what, const json& found) {
    return fault(field, "expected " + what + ", found " + describeJson(found));
  }

  bool parseStep(const json& j, Step& step) {
    if (!j.is_object()) return expected("", "an object", j);
    const char* action = nullptr;
    // All field names are checked before any value is read, so a misspelt "frame" is reported as
    // an unknown field rather than as a missing trigger.
    for (auto it = j.begin(); it != j.end(); ++it) {
      // A named key, not a structured binding: clang 14 cannot capture those in the lambda below.
      const std::string& name = it.key();
      const char* const* known =
          std::find_if(std::begin(kActions), std::end(kActions), [&](const char* a) { return name == a; });
      if (known != std::end(kActions)) {
        if (action != nullptr) return fault(name, std::string("a step has one action, and this one has \"") + action + "\" too");
        action = *known;
      } else if (name != "frame" && name != "time" && name != "button") {
        return fault(name, "unknown field (expected \"frame\" or \"time\", one of press, move, release, key, keyDown, "
                           "keyUp, drag, and \"button\" with press or release)" +
                               didYouMean(name, stepKeys()));
      }
    }
    if (!parseTrigger(j, step)) return false;
    if (action == nullptr) return fault("", "no action (expected one of press, move, release, key, keyDown, keyUp, drag)");
    const std::string name = action;
    const json& value = j.at(name);
    if (j.contains("button") && name != "press" && name != "release")
      return fault("button", "only press and release take a button, not " + name);
    if (name == "press" || name == "release") {
      step.action = name == "press" ? Action::Press : Action::Release;
      if (!parseButton(j, step)) return false;
      // The step's position stays unset here; fire() fills it in when the step fires, since the
      // pointer's place is not known while parsing.
      bool keepPosition = name == "release" && (value.is_null() || (value.is_array() && value.empty()));
      if (!keepPosition) {
        Vector2 p;
        if (!parsePosition(name, value, p, name == "release" ? " ([] or null: where the pointer is)" : "")) return false;
        step.position = p;
      }
      return true;
    }
    if (name == "move") {
      step.action = Action::Move;
      Vector2 p;
      if (!parsePosition(name, value, p, "")) return false;
      step.position = p;
      return true;
    }
    // A drag has no button of its own: the check above has already refused one, so it keeps the
    // default 0.
    if (name == "drag") return parseDrag(value, step);
    step.action = name == "key" ? Action::Tap : name == "keyDown" ? Action::KeyDown : Action::KeyUp;
    if (!value.is_string()) return expected(name, "a key name such as \"X\"", value);
    std::optional<Key> key = keyFromName(value.get<std::string>());
    if (!key) {
      return fault(name, "unknown key name " + jsonQuoted(value.get<std::string>()) +
                             didYouMean(value.get<std::string>(), keyNames()));
    }
    step.key = *key;
    return true;
  }

  bool parseTrigger(const json& j, Step& step) {
    bool hasFrame = j.contains("frame"), hasTime = j.contains("time");
    // Exactly one trigger must be present, because it decides which of the two lists the step
    // joins.
    if (hasFrame && hasTime) return fault("time", "a step has either \"frame\" or \"time\", not both");
    if (!hasFrame && !hasTime) return fault("", "no trigger (expected \"frame\": N or \"time\": seconds)");
    if (hasFrame) {
      const json& f = j.at("frame");
      // The range is tested at 64 bits before the value is narrowed to int. A number written as
      // 2.0 is stored as a float and is refused.
      bool ok = (f.is_number_unsigned() && f.get<uint64_t>() <= INT_MAX) ||
                (f.is_number_integer() && f.get<int64_t>() >= 0 && f.get<int64_t>() <= INT_MAX);
      if (!ok) return expected("frame", "a whole frame number, 0 or more", f);
      // A frame of 0 or more is what marks a frame step; a time step keeps -1.
      step.frame = f.get<int>();
      return true;
    }
    const json& t = j.at("time");
    // Written as !(t >= 0) so that NaN, for which every ordered comparison is false, is refused
    // too.
    if (!t.is_number() || !(t.get<double>() >= 0.0) || !std::isfinite(t.get<double>()))
      return expected("time", "a time in seconds, 0 or more", t);
    step.time = t.get<double>();
    return true;
  }

  bool parseButton(const json& j, Step& step) {
    auto b = j.find("button");
    if (b == j.end()) return true;
    // An unsigned value too large for int64_t turns negative in the conversion, so the lower bound
    // refuses it.
    if (!b->is_number_integer() || b->get<int64_t>() < 0 || b->get<int64_t>() >= kMouseButtonCount)
      return expected("button", "a button number from 0 to " + std::to_string(kMouseButtonCount - 1), *b);
    step.button = b->get<int>();
    return true;
  }

  bool parsePosition(const std::string& field, const json& value, Vector2& out, const std::string& alternative) {
    // Coordinates are compared as doubles first: 1e39 is a valid double but does not fit a float,
    // and is refused here instead of being converted.
    bool ok = value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number() &&
              std::fabs(value[0].get<double>()) <= FLT_MAX && std::fabs(value[1].get<double>()) <= FLT_MAX;
    if (!ok) return expected(field, "a position [x, y] of two numbers" + alternative, value);
    out = Vector2(value[0].get<float>(), value[1].get<float>());
    return true;
  }

  bool parseDrag(const json& value, Step& step) {
    step.action = Action::Drag;
    if (!value.is_object()) return expected("drag", "an object with \"from\", \"to\" and \"frames\"", value);
    for (const auto& [name, unused] : value.items()) {
      if (name != "from" && name != "to" && name != "frames") {
        return fault("drag." + name, "unknown field (expected \"from\", \"to\" and \"frames\")" +
                                         didYouMean(name, {"from", "to", "frames"}));
      }
    }
    // Checked up front because the at() calls below throw on a missing field.
    for (const char* name : {"from", "to", "frames"}) {
      if (!value.contains(name)) return fault(std::string("drag.") + name, "missing");
    }
    Vector2 from;
    if (!parsePosition("drag.from", value.at("from"), from, "")) return false;
    if (!parsePosition("drag.to", value.at("to"), step.to, "")) return false;
    step.position = from;
    const json& frames = value.at("frames");
    // The upper bound keeps `frames + 1`, which continueDrags() computes, within int.
    if (!frames.is_number_integer() || frames.get<int64_t>() < 1 || frames.get<int64_t>() > INT_MAX / 2)
      return expected("drag.frames", "a whole number of frames, 1 or more", frames);
    step.frames = frames.get<int>();
    return true;
  }

  // The parser holds views and a reference, not copies, so it must not outlive its arguments. The
  // callers below use it as a temporary within one expression.
  std::string_view source_;
  std::string_view text_;
  std::string& error_;
  size_t index_ = 0;
};

// Without the script's text, faults name the source and the step but no line or column.
std::optional<ScriptedInput> ScriptedInput::parse(const json& script, std::string_view sourceName, std::string& error) {
  return ScriptParser(sourceName, {}, error).parse(script);
}

std::optional<ScriptedInput> ScriptedInput::parseDocument(const JsonDocument& doc, std::string& error) {
  return ScriptParser(doc.file, doc.text, error).parse(doc.root);
}

std::optional<ScriptedInput> ScriptedInput::load(const std::string& path, std::string& error) {
  JsonDocument doc;
  if (!readJsonDocument(path, doc, error)) return std::nullopt;
  return parseDocument(doc, error);
}

// Events must go through here rather than straight into `out`; otherwise `pointer_` goes stale and
// a later release without a position lands in the wrong place. Key events leave the pointer alone.
void ScriptedInput::emit(const InputEvent& event, std::vector<InputEvent>& out) {
  if (event.kind == InputEventKind::PointerDown || event.kind == InputEventKind::PointerMove ||
      event.kind == InputEventKind::PointerUp) {
    pointer_ = event.position;
  }
  out.push_back(event);
}

void ScriptedInput::fire(const Step& step, int frameIndex, std::vector<InputEvent>& out) {
  InputEvent event;
  event.button = step.button;
  event.key = step.key;
  bool isKey = step.action == Action::Tap || step.action == Action::KeyDown || step.action == Action::KeyUp;
  // A release without a position uses the last emitted one, drag moves included, or (0, 0) if no
  // pointer event came before it.
  event.position = isKey ? Vector2(0.0f) : step.position.value_or(pointer_);
  switch (step.action) {
    case Action::Press: event.kind = InputEventKind::PointerDown; break;
    case Action::Move: event.kind = InputEventKind::PointerMove; break;
    case Action::Release: event.kind = InputEventKind::PointerUp; break;
    case Action::KeyDown: event.kind = InputEventKind::KeyDown; break;
    case Action::KeyUp: event.kind = InputEventKind::KeyUp; break;
    // The key goes down here, and the shared emit at the end sends it up.
    case Action::Tap:
      event.kind = InputEventKind::KeyDown;
      emit(event, out);
      event.kind = InputEventKind::KeyUp;
      break;
    // Only the press goes out now. The drag counts from the frame that actually fired it, so a
    // step for frame 10 first polled at frame 12 starts at 12.
    case Action::Drag: {
      event.kind = InputEventKind::PointerDown;
      drags_.push_back({frameIndex, event.position, step.to, step.frames, 0});
      break;
    }
  }
  emit(event, out);
}

// A drag from (0, 0) to (8, 0) over 4 frames, pressed on frame 10, moves to x = 2, 4, 6 and 8 on
// frames 11 to 14 and releases on frame 15. If the loop jumps from 10 to 13, `due` is 3 and the
// first three moves come out together.
void ScriptedInput::continueDrags(int frameIndex, std::vector<InputEvent>& out) {
  for (ActiveDrag& drag : drags_) {
    // Catches up on frames the loop skipped, so a drag always ends released at `to`.
    int due = std::min(frameIndex - drag.startFrame, drag.frames + 1);
    // `stepsDone` makes this repeatable: a second poll of the same frame finds nothing due.
    while (drag.stepsDone < due) {
      int k = ++drag.stepsDone;
      if (k > drag.frames) {
        emit({InputEventKind::PointerUp, drag.to, Key::None, 0}, out);
        break;
      }
      // The last step lands exactly on `to`, whatever the rounding of the ones before.
      float share = static_cast<float>(k) / static_cast<float>(drag.frames);
      Vector2 at = k == drag.frames ? drag.to : drag.from + (drag.to - drag.from) * share;
      emit({InputEventKind::PointerMove, at, Key::None, 0}, out);
    }
  }
  // Removal waits until after the loop, since erasing inside it would invalidate the iteration. A
  // count above `frames` means the release has gone out.
  std::erase_if(drags_, [](const ActiveDrag& d) { return d.stepsDone > d.frames; });
}

void ScriptedInput::poll(int frameIndex, double time, std::vector<InputEvent>& out) {
  // A drag under way first: it began on an earlier frame than any step due now.
  continueDrags(frameIndex, out);
  // Using <= rather than == lets a step fire late when its frame was skipped.
  while (nextFrameStep_ < frameSteps_.size() && frameSteps_[nextFrameStep_].frame <= frameIndex)
    fire(frameSteps_[nextFrameStep_++], frameIndex, out);
  // Time steps get the frame index as well, because a drag they start is counted in frames from
  // then on.
  while (nextTimeStep_ < timeSteps_.size() && timeSteps_[nextTimeStep_].time <= time)
    fire(timeSteps_[nextTimeStep_++], frameIndex, out);
}

// Both cursors can reach the end while a drag still owes moves or its release, so the drags are
// checked too. An empty script is finished from the start.
bool ScriptedInput::finished() const {
  return drags_.empty() && nextFrameStep_ == frameSteps_.size() && nextTimeStep_ == timeSteps_.size();
}

}  // namespace tall
