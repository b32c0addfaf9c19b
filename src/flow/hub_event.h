// One event of the hub: an ordered list of (instance, operation) handlers that a fire never sees
// change, so a fire runs exactly the handlers that were subscribed when it began.
#pragma once

#include "platform/core/handle.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tall {

// What every event shares: its name and the one observer that sees each fire before its handlers.
class HubEventBase {
 public:
  // The event's name and its arguments as a JSON object ("{}" or {"p":0.5}). The headless trace
  // uses it; one observer at a time for the whole hub.
  using Observer = std::function<void(std::string_view event, const std::string& argsJson)>;
  static void setObserver(Observer observer) { observer_() = std::move(observer); }

  const char* name() const { return name_; }

 protected:
  explicit HubEventBase(const char* name) : name_(name) {}

  static Observer& observer_() {
    static Observer instance;
    return instance;
  }

  static void appendJson(std::string& out, bool v) { out += v ? "true" : "false"; }
  static void appendJson(std::string& out, int v) { out += std::to_string(v); }
  static void appendJson(std::string& out, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
  }

 private:
  const char* name_;
};

template <class... Args>
class HubEvent : public HubEventBase {
 public:
  // `argNames` name the arguments in the observer's JSON ({"p":0.5}).
  explicit HubEvent(const char* name, std::array<const char*, sizeof...(Args)> argNames = {})
      : HubEventBase(name), argNames_(argNames) {}
  HubEvent(const HubEvent&) = delete;
  HubEvent& operator=(const HubEvent&) = delete;

  // Adds the handler at the end of the list; a handler already there is added again.
  template <class T>
  void subscribe(T* instance, void (T::*operation)(Args...)) {
    writable().push_back(makeHandler(instance, operation));
  }

  // Removes the last entry equal to the handler (same instance, same operation), if any.
  template <class T>
  void unsubscribe(T* instance, void (T::*operation)(Args...)) {
    if (!list_) return;
    Handler h = makeHandler(instance, operation);
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == h) {
        List& next = writable();
        next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
        if (next.empty()) spares_.push_back(std::move(list_));
        return;
      }
    }
  }

  bool hasSubscribers() const { return list_ != nullptr; }
  size_t subscriberCount() const { return list_ ? list_->size() : 0; }

  // The one way an event fires: the observer first, then the handlers of the list as it is now,
  // in subscription order. A handler whose instance is gone (destroyed without unsubscribing) is
  // a programming error that a debug build stops at.
  void fire(Args... args) const {
    if (const Observer& o = observer_()) o(name(), argsJson(args...));
    std::shared_ptr<const List> snapshot = list_;  // what a handler changes goes to another list
    if (!snapshot) return;
    for (const Handler& h : *snapshot) {
      assert((!h.life || h.life->alive) && "a hub event reached the handler of a destroyed instance");
      h.thunk(h.instance, h.operation, args...);
    }
  }

 private:
  // Big enough for any member-function pointer of the supported ABIs (two words).
  struct OperationBytes {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)];
  };

  struct Handler {
    void* instance;
    OperationBytes operation;
    void (*thunk)(void*, const OperationBytes&, Args...);
    // The instance's liveness, when it has one (components do): checked on every fire.
    std::shared_ptr<LifeToken> life;
    bool operator==(const Handler& o) const {
      return instance == o.instance && thunk == o.thunk &&
             std::memcmp(&operation, &o.operation, sizeof(OperationBytes)) == 0;
    }
  };
  using List = std::vector<Handler>;

  std::string argsJson(Args... args) const {
    std::string out = "{";
    size_t i = 0;
    ((out += (i ? ",\"" : "\""), out += argNames_[i++], out += "\":", appendJson(out, args)), ...);
    return out + "}";
  }

  template <class T>
  static Handler makeHandler(T* instance, void (T::*operation)(Args...)) {
    using Operation = void (T::*)(Args...);
    static_assert(sizeof(Operation) <= sizeof(OperationBytes), "member pointer too large");
    Handler h{};
    h.instance = instance;
    std::memset(&h.operation, 0, sizeof(h.operation));
    std::memcpy(&h.operation, &operation, sizeof(Operation));
    // The thunk is specific to T, so equal handlers also share the instance's static type.
    h.thunk = [](void* self, const OperationBytes& bytes, Args... args) {
      Operation op;
      std::memcpy(&op, &bytes, sizeof(Operation));
      (static_cast<T*>(self)->*op)(args...);
    };
    if constexpr (std::is_base_of_v<Lifetime, T>) h.life = instance->lifeToken();
    return h;
  }

  // The list to change: the current one when no fire is reading it, else a copy. Lists that no
  // fire reads any more are kept and reused, so that subscribing and unsubscribing while the game
  // runs (objects enabled and disabled by the handlers of a fire) settles into no allocation.
  List& writable() {
    if (list_ && list_.use_count() == 1) return *list_;
    std::shared_ptr<List> next;
    for (size_t i = 0; i < spares_.size(); ++i) {
      if (spares_[i].use_count() == 1) {
        next = std::move(spares_[i]);
        spares_[i] = std::move(spares_.back());
        spares_.pop_back();
        break;
      }
    }
    if (!next) {
      next = std::make_shared<List>();
      next->reserve(kRoom);
    }
    if (list_) {
      *next = *list_;
      spares_.push_back(std::move(list_));
    } else {
      next->clear();
    }
    list_ = std::move(next);
    return *list_;
  }

  static constexpr size_t kRoom = 64;  // handlers a list holds before it grows

  std::array<const char*, sizeof...(Args)> argNames_;
  std::shared_ptr<List> list_;
  std::vector<std::shared_ptr<List>> spares_;
};

}  // namespace tall
