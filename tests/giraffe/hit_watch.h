// The hub events of hits, deaths and the dance while it lives, each with its argument (0 for
// none) and the frame it fired in, plus helpers for the parts of the giraffe that hits switch.
#pragma once

#include "flow/event_manager.h"
#include "platform/engine/engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tall::testing {

struct HitWatch {
  struct Entry {
    std::string event;
    int arg = 0;
    int64_t frame = 0;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;

  void note(const char* event, int arg = 0) { entries.push_back({event, arg, engine().clock.frameCount()}); }
  void HeadHit(int val) { note("OnHeadHit", val); }
  void Lose() { note("OnLose"); }
  void Win() { note("OnWin"); }
  void Dance() { note("OnDance"); }

  int count(const std::string& event) const {
    int n = 0;
    for (const Entry& e : entries) n += e.event == event ? 1 : 0;
    return n;
  }
  std::vector<std::string> order() const {
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.event);
    return names;
  }

  HitWatch() {
    EventManager::OnHeadHit.subscribe(this, &HitWatch::HeadHit);
    EventManager::OnLose.subscribe(this, &HitWatch::Lose);
    EventManager::OnWin.subscribe(this, &HitWatch::Win);
    EventManager::OnDance.subscribe(this, &HitWatch::Dance);
  }
  ~HitWatch() {
    EventManager::OnHeadHit.unsubscribe(this, &HitWatch::HeadHit);
    EventManager::OnLose.unsubscribe(this, &HitWatch::Lose);
    EventManager::OnWin.unsubscribe(this, &HitWatch::Win);
    EventManager::OnDance.unsubscribe(this, &HitWatch::Dance);
  }
  HitWatch(const HitWatch&) = delete;
  HitWatch& operator=(const HitWatch&) = delete;
};

}  // namespace tall::testing
