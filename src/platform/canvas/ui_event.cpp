/*
 * Holds the two halves of a UI event: firing it, and carrying its scene-file bindings through
 * JSON. Loading fills the bindings in two steps, the call names at once and the targets through
 * callbacks handed to the field reader, and firing then looks up each target and offers it the
 * call by name. Code listeners live beside the bindings but are neither read, written nor
 * remapped. They are held by shared pointer so that a running invoke and the list see the same
 * removed flag.
 */
#include "platform/canvas/ui_event.h"

#include "platform/core/transform.h"
#include "platform/log/log.h"
#include "platform/scene/load_context.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tall {

// The assigned-to event keeps its own listeners and id counter, so ids it has handed out still
// work.
UiEvent& UiEvent::operator=(const UiEvent& other) {
  if (this != &other) bindings_ = other.bindings_;
  return *this;
}

// Ids count up from 1 and are not reused: add, add, remove 1, add gives 3.
int UiEvent::addListener(std::function<void()> listener) {
  auto entry = std::make_shared<Listener>();
  entry->id = nextId_++;
  entry->call = std::move(listener);
  listeners_.push_back(std::move(entry));
  return listeners_.back()->id;
}

// The flag is set before the erase because an invoke in progress may still hold this listener in
// its copy.
void UiEvent::removeListener(int id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l->id == id; });
  if (it == listeners_.end()) return;
  (*it)->removed = true;
  listeners_.erase(it);
}

void UiEvent::removeAllCodeListeners() {
  for (auto& l : listeners_) l->removed = true;
  listeners_.clear();
}

void UiEvent::invoke(std::string_view sourcePath) {
  // Copies: a call may change this event's lists, or end the component that holds the event.
  const std::vector<UiCallBinding> bindings = bindings_;
  const std::vector<std::shared_ptr<Listener>> listeners = listeners_;
  for (const UiCallBinding& b : bindings) {
    SceneObject* target = b.target.get();
    if (!target) {
      logError(std::string(sourcePath) + ": the target of the call \"" + b.call + "\" is gone");
      continue;
    }
    bool answered = false;
    // Snapshot of the components: a call may add components to the target.
    std::vector<Handle<Component>> components;
    for (const auto& c : target->components()) components.emplace_back(c.get());
    for (const Handle<Component>& h : components) {
      // The cast gives null for a null pointer as well as for a component that takes no calls, so
      // both are passed over.
      auto* callee = dynamic_cast<UiCallTarget*>(h.get());
      if (callee && callee->onUiCall(b.call)) {
        answered = true;
        break;
      }
    }
    if (!answered) {
      logError(std::string(sourcePath) + ": no component on " + target->transform().path() +
               " answers the call \"" + b.call + "\"");
    }
  }
  for (const auto& l : listeners) {
    // The flag is read just before each call, so a listener can cancel a later one; one added
    // meanwhile waits for the next invoke.
    if (!l->removed) l->call();
  }
}

namespace {
const char* const kBindingText = "an array of {\"target\": object path, \"call\": name}";

// What is wrong with one binding object, for the message; empty when nothing is (or it is no object).
std::string bindingFault(const nlohmann::json& e) {
  if (!e.is_object()) return {};
  for (const char* key : {"target", "call"}) {
    if (!e.contains(key)) return std::string("\"") + key + "\" is missing";
    if (!e[key].is_string() || e[key].get<std::string>().empty()) return std::string("\"") + key + "\" is not a name";
  }
  // Runs after the required keys, so {"target": "Hud", "cal": "Retry"} is reported as a missing
  // "call", not as an unknown "cal".
  for (auto it = e.begin(); it != e.end(); ++it) {
    if (it.key() != "target" && it.key() != "call") return "unknown key \"" + it.key() + "\"";
  }
  return {};
}
}  // namespace

void readValue(const nlohmann::json& j, UiEvent& out, FieldReader& r) {
  if (!j.is_array()) {
    r.fail(kBindingText, j);
    return;
  }
  // Target references are written in place once resolved, so the list is sized first.
  out.bindings_.assign(j.size(), UiCallBinding{});
  for (size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& e = j[i];
    r.enter(i);
    const std::string fault = bindingFault(e);
    // A non-object yields an empty fault, hence the second test. A rejected entry keeps its slot
    // as a blank binding.
    if (!fault.empty() || !e.is_object()) {
      r.fail("{\"target\": object path, \"call\": name}", e, fault);
    } else {
      UiCallBinding& b = out.bindings_[i];
      b.call = e["call"].get<std::string>();
      r.requestObject(e["target"].get<std::string>(), [&b](SceneObject* o) { b.target = ObjectRef(o); });
    }
    r.leave();
  }
}

void writeValue(const UiEvent& v, nlohmann::json& out) {
  out = nlohmann::json::array();
  for (const UiCallBinding& b : v.bindings()) {
    nlohmann::json e = nlohmann::json::object();
    detail::writeValue(b.target, e["target"]);
    e["call"] = b.call;
    out.push_back(std::move(e));
  }
}

std::string expectedText(const UiEvent*) { return kBindingText; }

// Mirrors the checks in bindingFault; change both together.
void schemaOf(const UiEvent*, nlohmann::json& out) {
  const nlohmann::json name = {{"type", "string"}, {"minLength", 1}};
  out = {{"type", "array"},
         {"items",
          {{"type", "object"},
           {"additionalProperties", false},
           {"required", nlohmann::json::array({"target", "call"})},
           {"properties", {{"target", name}, {"call", name}}}}}};
}

void remapValue(UiEvent& v, const RefRemap& m) {
  // Only readValue is a friend, so this edits a copy and sets it back.
  std::vector<UiCallBinding> bindings = v.bindings();
  for (UiCallBinding& b : bindings) detail::remapValue(b.target, m);
  v.setBindings(std::move(bindings));
}

}  // namespace tall
