// A component's hub handlers, declared once beside its fields: the (event, operation) pairs that
// becoming active subscribes and becoming inactive unsubscribes, always the same list.
#pragma once

#include "flow/hub_event.h"
#include "platform/core/component.h"

#include <functional>
#include <type_traits>
#include <vector>

// Inside a component class, beside TALL_COMPONENT: the class's handlers come from its
//   static void declareHandlers(HubHandlers<Name>& h) { h.on(EventManager::OnWin, &Name::GameEnd); }
// and the world subscribes them, in that order, just before onEnable and unsubscribes them just
// after onDisable. A subclass inherits its base's list; one that adds handlers of its own names
// itself here too and lists the base's handlers in its declareHandlers first.
#define TALL_HUB_HANDLERS(Name)                                     \
  void onSubscriptions(bool subscribe) override {                   \
    ::tall::hubHandlersOf<Name>().apply(*this, subscribe);          \
  }

namespace tall {

template <class T>
class HubHandlers {
 public:
  // The operation may belong to a base class of T; a virtual one runs the instance's override.
  template <class B, class... Args>
  HubHandlers& on(HubEvent<Args...>& event, void (B::*operation)(Args...)) {
    static_assert(std::is_base_of_v<B, T>, "the operation is a member of the component or of a base class");
    HubEvent<Args...>* e = &event;
    entries_.push_back([e, operation](T& self, bool subscribe) {
      B* instance = &self;
      if (subscribe) {
        e->subscribe(instance, operation);
      } else {
        e->unsubscribe(instance, operation);
      }
    });
    return *this;
  }

  // Subscribes every handler in the declared order, or unsubscribes every one.
  void apply(T& self, bool subscribe) const {
    for (const auto& entry : entries_) entry(self, subscribe);
  }

  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::function<void(T&, bool)>> entries_;
};

// The one list of T, built from T::declareHandlers on first use.
template <class T>
const HubHandlers<T>& hubHandlersOf() {
  static const HubHandlers<T> handlers = [] {
    HubHandlers<T> h;
    T::declareHandlers(h);
    return h;
  }();
  return handlers;
}

}  // namespace tall
