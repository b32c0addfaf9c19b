#include "autopilot.h"

#include "platform/engine/engine.h"

namespace tall {

namespace {

// The places the head can reach, around the neck's base: across the run, and above it.
constexpr float kReachAcross = 1.5f;
constexpr float kReachLow = 0.85f, kReachHigh = 2.55f;
constexpr float kStep = 0.1f;
// Where the head rests when nothing is in the way, above the neck's base.
constexpr float kRestHeight = 1.64f;
// Costs per world unit: of going somewhere, and of being away from the rest.
constexpr float kMoveCost = 1.0f;
constexpr float kRestCost = 0.3f;

}  // namespace

AutopilotOptions humanPacedAutopilot() {
  AutopilotOptions o;
  o.reactionDelay = 0.25f;
  o.fingerSpeed = 3.0f;
  return o;
}

Autopilot::Autopilot(const Engine& engine, AutopilotOptions options)
    : engine_(&engine), options_(options), tapper_(std::move(options.buttons)) {}

std::optional<PlanePoint> Autopilot::reactTo(PlanePoint chosen) {
  decisions_.push_back({clock_, chosen});
  const double due = clock_ - options_.reactionDelay;
  // Keep the newest decision that is due and everything after it.
  while (decisions_.size() > 1 && decisions_[1].seenAt <= due) decisions_.pop_front();
  if (decisions_.front().seenAt > due) return std::nullopt;
  return decisions_.front().target;
}

PlanePoint Autopilot::choose(const Sight& sight) {
  Plan& plan = plan_;
  plan.candidates.clear();
  plan.head = sight.plane(sight.head);
  plan.neckBase = sight.plane(sight.neckBase);
  const PlanePoint rest = plan.neckBase + Vector2(0.0f, kRestHeight);
  const int across = static_cast<int>(2.0f * kReachAcross / kStep + 0.5f);
  const int up = static_cast<int>((kReachHigh - kReachLow) / kStep + 0.5f);
  plan.candidates.reserve(static_cast<size_t>((across + 1) * (up + 1)));
  for (int i = 0; i <= across; ++i) {
    for (int j = 0; j <= up; ++j) {
      const PlanePoint at = plan.neckBase + Vector2(-kReachAcross + kStep * i, kReachLow + kStep * j);
      plan.candidates.push_back({at, kMoveCost * glm::distance(at, plan.head) + kRestCost * glm::distance(at, rest)});
    }
  }
  // A block is one line of places up from the same point across.
  boundCandidates(plan, static_cast<size_t>(up + 1));
  for (const Rule& rule : autopilotRules()) rule.apply(sight, plan);
  const Candidate* best = &plan.candidates.front();
  for (const Candidate& c : plan.candidates) {
    if (c.cost < best->cost) best = &c;
  }
  return best->at;
}

void Autopilot::beforeFrame(std::vector<InputEvent>& out) {
  const Engine& engine = *engine_;
  const float dt = engine.clock.deltaTime();
  clock_ += dt;
  lookAround(engine, haveLast_ ? &last_ : nullptr, dt, seen_, now_);
  const Sight& sight = now_;
  target_.reset();
  if (tapper_.update(engine, !finger_.down(), out)) {
    finger_.lift(out);
    decisions_.clear();
  } else if (sight.hasHead && options_.steer) {
    target_ = reactTo(choose(sight));
    const Vector2 screen = engine.input.screenSize();
    const float maxStep = options_.fingerSpeed > 0.0f ? options_.fingerSpeed * screen.x * dt : 0.0f;
    // Before the first decision is due the finger rests where it is (or is put down).
    finger_.steer(sight.plane(sight.head), target_.value_or(sight.plane(sight.head)), screen, out, maxStep);
  } else {
    finger_.lift(out);
    decisions_.clear();
  }
  std::swap(last_, now_);
  haveLast_ = true;
}

void Autopilot::beforeFrame(QueuedInput& input) {
  scratch_.clear();
  beforeFrame(scratch_);
  for (const InputEvent& e : scratch_) input.push(e);
}

}  // namespace tall
