// A UI event (a button's click): listeners added by code, plus bindings from the scene file that
// name an object and a call, resolved when the event fires.
#pragma once

#include "platform/scene/registry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tall {

// Implemented by game components that scene-file bindings can call: a binding {"target": "Hud",
// "call": "Retry"} asks each UiCallTarget on the object "Hud", in component order, until one
// answers true. A name it does not know is answered false.
class UiCallTarget {
 public:
  virtual ~UiCallTarget() = default;
  virtual bool onUiCall(std::string_view name) = 0;
};

// One scene-file binding: {"target": object path, "call": "OperationName"}.
struct UiCallBinding {
  ObjectRef target;
  std::string call;
};

class UiEvent {
 public:
  UiEvent() = default;
  // A copy (a template instantiated) takes the scene-file bindings only: code listeners belong to
  // the code that added them to the original.
  UiEvent(const UiEvent& other) : bindings_(other.bindings_) {}
  UiEvent& operator=(const UiEvent& other);

  // Returns an id for removeListener.
  int addListener(std::function<void()> listener);
  // Unknown ids are ignored. A listener removed while the event fires is not called after that.
  void removeListener(int id);
  // Every listener added by code goes; the scene-file bindings stay.
  void removeAllCodeListeners();
  size_t codeListenerCount() const { return listeners_.size(); }

  const std::vector<UiCallBinding>& bindings() const { return bindings_; }
  void setBindings(std::vector<UiCallBinding> bindings) { bindings_ = std::move(bindings); }

  // Runs the bindings in file order, then the code listeners in the order they were added (those
  // alive when the call began). Listeners may add or remove listeners, deactivate or destroy
  // objects meanwhile. A binding whose target is gone or that no component answers logs one line
  // naming `sourcePath` (the button's object) and is skipped.
  void invoke(std::string_view sourcePath);

 private:
  struct Listener {
    int id = 0;
    std::function<void()> call;
    bool removed = false;
  };
  friend void readValue(const nlohmann::json& j, UiEvent& out, FieldReader& r);

  std::vector<UiCallBinding> bindings_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  int nextId_ = 1;
};

// Field plumbing, so that "onClick": [{"target": ..., "call": ...}] loads, copies, remaps and dumps
// through the component registry like any other field (found by argument-dependent lookup).
void readValue(const nlohmann::json& j, UiEvent& out, FieldReader& r);
void writeValue(const UiEvent& v, nlohmann::json& out);
std::string expectedText(const UiEvent*);
void schemaOf(const UiEvent*, nlohmann::json& out);
void remapValue(UiEvent& v, const RefRemap& m);

namespace detail {
template <>
struct IsFieldValue<UiEvent> : std::true_type {};
template <>
struct HasRefs<UiEvent> : std::true_type {};
}  // namespace detail

}  // namespace tall
