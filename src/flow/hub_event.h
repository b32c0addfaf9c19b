// One event of the hub: an ordered list of (instance, operation) handlers that is never changed
// in place, so a fire runs exactly the handlers that were subscribed when it began.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tall {

template <class... Args>
class HubEvent {
 public:
  explicit HubEvent(const char* name) : name_(name) {}
  HubEvent(const HubEvent&) = delete;
  HubEvent& operator=(const HubEvent&) = delete;

  const char* name() const { return name_; }

  // Adds the handler at the end of the list; a handler already there is added again.
  template <class T>
  void subscribe(T* instance, void (T::*operation)(Args...)) {
    Handler h = makeHandler(instance, operation);
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    next->push_back(h);
    list_ = std::move(next);
  }

  // Removes the last entry equal to the handler (same instance, same operation), if any.
  template <class T>
  void unsubscribe(T* instance, void (T::*operation)(Args...)) {
    if (!list_) return;
    Handler h = makeHandler(instance, operation);
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == h) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = next->empty() ? nullptr : std::move(next);
        return;
      }
    }
  }

  bool hasSubscribers() const { return list_ != nullptr; }
  size_t subscriberCount() const { return list_ ? list_->size() : 0; }

  // Runs the handlers of the list as it is now, in subscription order.
  void fire(Args... args) const {
    std::shared_ptr<const List> snapshot = list_;
    if (!snapshot) return;
    for (const Handler& h : *snapshot) h.thunk(h.instance, h.operation, args...);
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
    bool operator==(const Handler& o) const {
      return instance == o.instance && thunk == o.thunk &&
             std::memcmp(&operation, &o.operation, sizeof(OperationBytes)) == 0;
    }
  };
  using List = std::vector<Handler>;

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
    return h;
  }

  const char* name_;
  std::shared_ptr<const List> list_;
};

}  // namespace tall
