// Liveness for everything that can be destroyed: a Handle answers "does it still exist".
// Objects own a shared token; the token dies with them, so a stale handle reads as empty.
#pragma once

#include <memory>

namespace tall {

struct LifeToken {
  bool alive = true;
};

// Base of everything a handle can point at. Not copyable: a copy would share the token.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<LifeToken>()) {}
  virtual ~Lifetime() { token_->alive = false; }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 private:
  std::shared_ptr<LifeToken> token_;
};

// A reference that may outlive its target. get() is null once the target is gone.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : target_(target), token_(target ? target->lifeToken() : nullptr) {}
  Handle(T& target) : Handle(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : target_(other.get()), token_(target_ ? target_->lifeToken() : nullptr) {}

  T* get() const { return token_ && token_->alive ? target_ : nullptr; }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() {
    target_ = nullptr;
    token_.reset();
  }

  // Two handles are equal when they point at the same living target (or both at nothing).
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace tall
