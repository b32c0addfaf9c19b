// A callable held in place, never on the heap: for callbacks made while the game runs (tween
// updates and completions), where the captures of a lambda (a few pointers and handles) would
// otherwise be allocated each time. A callable too large for it fails to compile.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace tall {

template <class Signature, size_t Capacity = 64>
class SmallFunction;

template <class T>
inline constexpr bool kIsStdFunction = false;
template <class S>
inline constexpr bool kIsStdFunction<std::function<S>> = true;

template <class R, class... Args, size_t Capacity>
class SmallFunction<R(Args...), Capacity> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  SmallFunction(F&& f) {
    static_assert(sizeof(D) <= Capacity, "the callable's captures do not fit: capture less, or by pointer");
    static_assert(alignof(D) <= alignof(std::max_align_t), "the callable is over-aligned");
    static_assert(std::is_nothrow_move_constructible_v<D>, "the callable must move without throwing");
    if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || kIsStdFunction<D>) {
      if (!f) return;  // an empty std::function or a null function pointer stays empty
    }
    ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
    ops_ = &opsFor<D>;
  }
  SmallFunction(SmallFunction&& other) noexcept { takeFrom(other); }
  SmallFunction& operator=(SmallFunction&& other) noexcept {
    if (this != &other) {
      reset();
      takeFrom(other);
    }
    return *this;
  }
  SmallFunction& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  SmallFunction(const SmallFunction&) = delete;
  SmallFunction& operator=(const SmallFunction&) = delete;
  ~SmallFunction() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  R operator()(Args... args) const { return ops_->invoke(storage_, std::forward<Args>(args)...); }

 private:
  struct Ops {
    R (*invoke)(void*, Args&&...);
    void (*moveTo)(void* from, void* to);
    void (*destroy)(void*);
  };
  template <class D>
  static constexpr Ops opsFor{
      [](void* p, Args&&... args) -> R { return (*static_cast<D*>(p))(std::forward<Args>(args)...); },
      [](void* from, void* to) {
        ::new (to) D(std::move(*static_cast<D*>(from)));
        static_cast<D*>(from)->~D();
      },
      [](void* p) { static_cast<D*>(p)->~D(); }};

  void reset() {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }
  void takeFrom(SmallFunction& other) {
    if (!other.ops_) return;
    other.ops_->moveTo(other.storage_, storage_);
    ops_ = other.ops_;
    other.ops_ = nullptr;
  }

  alignas(std::max_align_t) mutable unsigned char storage_[Capacity];
  const Ops* ops_ = nullptr;
};

}  // namespace tall
