// Watches every event of the game's hub while it lives: each fire's event, arguments, frame and
// game time, in order, for tests that check what fired, how often, with what and when.
#pragma once

#include "flow/event_manager.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tall::testing {

class HubWatcher {
 public:
  struct Fire {
    std::string event;
    std::vector<double> args;  // bools as 0 and 1
    int64_t frame = -1;        // the engine's frame count then; -1 with no engine running
    float time = -1.0f;        // the game time then
  };

  // One fire in short: the event, its first argument (0 for none) and the frame it fired in.
  struct Seen {
    std::string event;
    double arg = 0.0;
    int64_t frame = -1;
    bool operator==(const Seen&) const = default;
  };

  // Watches the named events, or every event of the hub when `only` is empty.
  explicit HubWatcher(std::vector<std::string> only = {}) : only_(std::move(only)) {
    tap(EventManager::OnSceneStart);
    tap(EventManager::StartGame);
    tap(EventManager::OnWin);
    tap(EventManager::OnLose);
    tap(EventManager::OnSceneEnd);
    tap(EventManager::NotifyUI);
    tap(EventManager::OnHeadHit);
    tap(EventManager::OnDance);
    tap(EventManager::OnPassFinishLine);
    tap(EventManager::OnHeadRestrict);
    tap(EventManager::OnFruitEaten);
  }
  HubWatcher(const HubWatcher&) = delete;
  HubWatcher& operator=(const HubWatcher&) = delete;

  const std::vector<Fire>& fires() const { return fires_; }
  std::vector<Seen> seen() const {
    std::vector<Seen> out;
    for (const Fire& f : fires_) out.push_back({f.event, f.args.empty() ? 0.0 : f.args[0], f.frame});
    return out;
  }
  void clear() { fires_.clear(); }

  int count(std::string_view event) const {
    int n = 0;
    for (const Fire& f : fires_) n += f.event == event ? 1 : 0;
    return n;
  }
  // The events in the order they fired; with `only`, just those events.
  std::vector<std::string> order(std::vector<std::string> only = {}) const {
    std::vector<std::string> names;
    for (const Fire& f : fires_) {
      if (only.empty() || std::find(only.begin(), only.end(), f.event) != only.end()) names.push_back(f.event);
    }
    return names;
  }
  // The `index`th argument of each fire of `event`, in order.
  template <class T>
  std::vector<T> args(std::string_view event, size_t index = 0) const {
    std::vector<T> out;
    for (const Fire& f : fires_) {
      if (f.event == event && index < f.args.size()) out.push_back(static_cast<T>(f.args[index]));
    }
    return out;
  }
  // The first fire of `event`, or null.
  const Fire* first(std::string_view event) const {
    for (const Fire& f : fires_) {
      if (f.event == event) return &f;
    }
    return nullptr;
  }
  // Runs `then` in each fire of `event`, as the watcher's own handler runs (to look at the game
  // at that moment).
  void onFire(std::string event, std::function<void()> then) { hooks_.push_back({std::move(event), std::move(then)}); }
  // Told when the watcher's own bookkeeping begins (true) and ends (false), so that a test that
  // measures the game can leave the watcher out.
  std::function<void(bool)> bookkeeping;

 private:
  struct TapBase {
    virtual ~TapBase() = default;
  };
  template <class... Args>
  struct Tap : TapBase {
    HubWatcher* watcher;
    HubEvent<Args...>* event;
    Tap(HubWatcher* w, HubEvent<Args...>* e) : watcher(w), event(e) { event->subscribe(this, &Tap::seen); }
    ~Tap() override { event->unsubscribe(this, &Tap::seen); }
    void seen(Args... args) { watcher->seenFire(event->name(), args...); }
  };

  template <class... Args>
  void tap(HubEvent<Args...>& event) {
    if (!only_.empty() && std::find(only_.begin(), only_.end(), event.name()) == only_.end()) return;
    taps_.push_back(std::make_unique<Tap<Args...>>(this, &event));
  }

  template <class... Args>
  void seenFire(const char* event, Args... args) {
    if (bookkeeping) bookkeeping(true);
    record(event, {static_cast<double>(args)...});
    if (bookkeeping) bookkeeping(false);
  }

  void record(const char* event, std::vector<double> args) {
    Fire f{event, std::move(args)};
    if (hasEngine()) {
      f.frame = engine().clock.frameCount();
      f.time = engine().clock.time();
    }
    fires_.push_back(std::move(f));
    for (const auto& [name, then] : hooks_) {
      if (name == event) then();
    }
  }

  std::vector<std::string> only_;
  std::vector<Fire> fires_;
  std::vector<std::pair<std::string, std::function<void()>>> hooks_;
  std::vector<std::unique_ptr<TapBase>> taps_;
};

}  // namespace tall::testing
