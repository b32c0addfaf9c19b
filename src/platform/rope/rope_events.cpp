/*
 * Delivers each step's merged contacts to the subscribed handlers, as the last thing step() does.
 * Removal during delivery only marks an entry; the entry is erased once no raise is running.
 */
#include "platform/rope/rope.h"

#include <algorithm>

namespace tall {

int RopeHandlerList::add(RopeCollisionHandler handler) {
  if (!handler) return 0;
  const int id = nextId_++;
  entries_.push_back({id, std::move(handler)});
  return id;
}

void RopeHandlerList::remove(int id) {
  for (Entry& e : entries_) {
    if (e.id == id) e.removed = true;
  }
  // Erasing during a raise would shift the entries its loop is indexing.
  if (raising_ == 0) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }),
                   entries_.end());
  }
}

void RopeHandlerList::raise(const RopeCollisionReport& report) {
  struct Raising {
    int& depth;
    RopeHandlerList& list;
    ~Raising() {
      // With nested raises only the outermost one erases, on an exception too.
      if (--depth == 0) {
        auto& e = list.entries_;
        e.erase(std::remove_if(e.begin(), e.end(), [](const Entry& x) { return x.removed; }), e.end());
      }
    }
  } raising{raising_, *this};
  ++raising_;
  // Count fixed up front: a handler added during this raise is not called by it.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) entries_[i].handler(report);
}

int RopeSolver::subscribeCollision(RopeCollisionHandler handler) { return handlers_.add(std::move(handler)); }

void RopeSolver::unsubscribeCollision(int subscription) { handlers_.remove(subscription); }

void RopeSolver::raiseCollision() {
  if (handlers_.empty()) return;
  RopeCollisionReport report;
  report.solver = this;
  report.contacts = contacts_;
  report.step = stepCount_;
  struct Raising {
    bool& flag;
    ~Raising() { flag = false; }
  } raising{raising_};
  // While this is set step() returns false, so a handler cannot advance the rope from its own
  // callback.
  raising_ = true;
  handlers_.raise(report);
}

}  // namespace tall
