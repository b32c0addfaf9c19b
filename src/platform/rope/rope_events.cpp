#include "platform/rope/rope.h"

#include <algorithm>

namespace tall {

int RopeSolver::subscribeCollision(RopeCollisionHandler handler) {
  if (!handler) return 0;
  int id = nextSubscription_++;
  handlers_.push_back({id, std::move(handler)});
  return id;
}

void RopeSolver::unsubscribeCollision(int subscription) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [subscription](const Subscription& s) { return s.id == subscription; }),
                  handlers_.end());
}

void RopeSolver::raiseCollision() {
  if (handlers_.empty()) return;
  RopeCollisionReport report;
  report.solver = this;
  report.contacts = contacts_;
  report.step = stepCount_;
  // The copy is the rule: removing a handler now does not stop this report reaching it, and
  // one added now waits for the next report.
  std::vector<Subscription> listeners = handlers_;
  struct Raising {
    bool& flag;
    ~Raising() { flag = false; }
  } raising{raising_};
  raising_ = true;
  for (const Subscription& s : listeners) s.handler(report);
}

}  // namespace tall
