#include "platform/rope/rope.h"

#include "platform/core/number_text.h"

#include <algorithm>
#include <cmath>

namespace tall {
namespace {

// Past these the rope is a data fault, not a neck: refuse it rather than allocate or loop for ever.
constexpr int kMaxParticles = 1024;
constexpr int kMaxSubsteps = 64;
constexpr int kMaxIterations = 64;
// Added to the length system's diagonal. A straight chain pushed shorter than its length
// (compressed along its own line) makes the system singular: its constraints ask the free
// particles for more length than the pins leave. The small term turns that into the nearest
// least-squares answer instead of a division by nothing.
constexpr float kLengthRegularisation = 1e-3f;
// Rounds of contact search after the last pass of a sub-step; rarely more than one finds anything.
constexpr int kSettleRounds = 4;
// A squared distance under this share of a squared radius is inside the radius whatever the
// rounding of the square roots.
constexpr float kSurelyInside = 0.9999f;

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <typename T>
std::string fieldError(const char* field, const char* expected, T got) {
  return std::string("RopeSettings.") + field + ": expected " + expected + ", got " + numberText(got);
}

}  // namespace

std::string validateRopeSettings(const RopeSettings& s) {
  if (s.particleCount < 2 || s.particleCount > kMaxParticles)
    return fieldError("particleCount", "an integer from 2 to 1024", s.particleCount);
  if (!std::isfinite(s.restLength) || s.restLength <= 0.0f)
    return fieldError("restLength", "a finite length > 0", s.restLength);
  if (!std::isfinite(s.particleRadius) || s.particleRadius <= 0.0f)
    return fieldError("particleRadius", "a finite radius > 0", s.particleRadius);
  if (!finite(s.gravity)) return "RopeSettings.gravity: expected three finite numbers";
  if (!std::isfinite(s.damping) || s.damping < 0.0f)
    return fieldError("damping", "a finite rate >= 0", s.damping);
  if (s.substeps < 1 || s.substeps > kMaxSubsteps)
    return fieldError("substeps", "an integer from 1 to 64", s.substeps);
  if (s.iterations < 1 || s.iterations > kMaxIterations)
    return fieldError("iterations", "an integer from 1 to 64", s.iterations);
  if (!std::isfinite(s.contactOffset) || s.contactOffset < 0.0f)
    return fieldError("contactOffset", "a finite distance >= 0", s.contactOffset);
  return {};
}

std::optional<RopeSolver> RopeSolver::create(const RopeSettings& settings, Vector3 start, Vector3 end,
                                             std::string* error) {
  std::string problem = validateRopeSettings(settings);
  if (problem.empty() && !(finite(start) && finite(end)))
    problem = "RopeSolver::create: start and end: expected finite points";
  if (!problem.empty()) {
    if (error) *error = problem;
    return std::nullopt;
  }
  RopeSolver solver;
  solver.settings_ = settings;
  size_t n = static_cast<size_t>(settings.particleCount);
  solver.positions_.resize(n);
  solver.previous_.resize(n);
  solver.velocities_.resize(n);
  solver.resetToLine(start, end);
  return solver;
}

bool RopeSolver::setGravity(Vector3 gravity) {
  if (!finite(gravity)) return false;
  settings_.gravity = gravity;
  return true;
}

bool RopeSolver::setDamping(float damping) {
  if (!std::isfinite(damping) || damping < 0.0f) return false;
  settings_.damping = damping;
  return true;
}

bool RopeSolver::resetToLine(Vector3 a, Vector3 b) {
  if (!finite(a) || !finite(b)) return false;
  int n = particleCount();
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i) / static_cast<float>(n - 1);
    positions_[static_cast<size_t>(i)] = glm::mix(a, b, f);
  }
  positions_.back() = b;
  previous_ = positions_;
  std::fill(velocities_.begin(), velocities_.end(), Vector3(0.0f));
  pinStart_ = a;
  pinEnd_ = b;
  return true;
}

float RopeSolver::currentLength() const {
  float sum = 0.0f;
  for (size_t i = 0; i + 1 < positions_.size(); ++i) sum += glm::length(positions_[i + 1] - positions_[i]);
  return sum;
}

bool RopeSolver::step(float dt, Vector3 startPin, Vector3 endPin) {
  if (raising_ || !std::isfinite(dt) || dt <= 0.0f || !finite(startPin) || !finite(endPin)) return false;
  found_.clear();
  Vector3 fromStart = pinStart_;
  Vector3 fromEnd = pinEnd_;
  int n = settings_.substeps;
  float h = dt / static_cast<float>(n);
  for (int k = 1; k <= n; ++k) {
    if (k == n) {
      substep(h, startPin, endPin);
    } else {
      float f = static_cast<float>(k) / static_cast<float>(n);
      substep(h, glm::mix(fromStart, startPin, f), glm::mix(fromEnd, endPin, f));
    }
  }
  pinStart_ = startPin;
  pinEnd_ = endPin;
  ++stepCount_;

  // One contact per (particle, collider): the closest of the step's sub-steps.
  std::sort(found_.begin(), found_.end(), [](const RopeContact& x, const RopeContact& y) {
    if (x.particle != y.particle) return x.particle < y.particle;
    if (x.other != y.other) return x.other < y.other;
    return x.distance < y.distance;
  });
  contacts_.clear();
  for (const RopeContact& c : found_) {
    if (!contacts_.empty() && contacts_.back().particle == c.particle && contacts_.back().other == c.other)
      continue;
    contacts_.push_back(c);
  }
  raiseCollision();
  return true;
}

void RopeSolver::substep(float h, Vector3 startPin, Vector3 endPin) {
  size_t n = positions_.size();
  previous_ = positions_;
  float keep = std::exp(-settings_.damping * h);
  for (size_t i = 1; i + 1 < n; ++i) {
    velocities_[i] = (velocities_[i] + settings_.gravity * h) * keep;
    positions_[i] += velocities_[i] * h;
  }
  positions_.front() = startPin;
  positions_.back() = endPin;

  float restSegment = settings_.restLength / static_cast<float>(n - 1);
  float pinDistance = glm::length(endPin - startPin);
  float segment = restSegment * std::max(1.0f, pinDistance / settings_.restLength);

  // Free pass: where the rope would go without colliders. The sweep then runs from the
  // sub-step's start to here.
  for (int it = 0; it < settings_.iterations; ++it) {
    solveLength(segment);
    solveTethers(segment, startPin, endPin);
  }
  constraints_.clear();
  ++substepId_;
  pairs_.resize(static_cast<size_t>(n - 1) * colliders_.size());
  findContacts(true);
  for (int it = 0; it < settings_.iterations; ++it) {
    solveLength(segment);
    solveTethers(segment, startPin, endPin);
    // The length pass can carry a part of the rope that was clear into a collider.
    findContacts(false);
    solveContacts();
  }
  // Pushing one segment out can swing its neighbour into a collider it had cleared.
  for (int round = 0; round < kSettleRounds && findContacts(false) > 0; ++round) solveContacts();
  rememberContacts();
  guardAgainstCrossing();

  float invH = 1.0f / h;
  for (size_t i = 1; i + 1 < n; ++i) velocities_[i] = (positions_[i] - previous_[i]) * invH;
}

void RopeSolver::solveLength(float segmentLength) {
  // One Newton step of the whole chain's distance constraints at once. Each constraint shares a
  // particle only with its two neighbours, so the system (J W J^T) dl = -C is tridiagonal and
  // the Thomas algorithm solves it exactly in one sweep down and one back.
  const int m = particleCount() - 1;
  normals_.resize(static_cast<size_t>(m));
  diagonal_.resize(static_cast<size_t>(m));
  upper_.resize(static_cast<size_t>(m));
  lambdas_.resize(static_cast<size_t>(m));
  Vector3* normals = normals_.data();
  float* diagonal = diagonal_.data();
  float* upper = upper_.data();
  float* lambdas = lambdas_.data();
  Vector3* positions = positions_.data();
  // The pins weigh nothing (they do not move); every other particle weighs one.
  for (int k = 0; k < m; ++k) {
    Vector3 d = positions[k + 1] - positions[k];
    float len = std::sqrt(glm::dot(d, d));
    // Two particles on top of each other have no direction: push them apart upwards.
    normals[k] = len > 1e-9f ? d / len : axis::kUp;
    lambdas[k] = segmentLength - len;
    const float weights = (k == 0 ? 0.0f : 1.0f) + (k + 1 == m ? 0.0f : 1.0f);
    diagonal[k] = weights + kLengthRegularisation;
  }
  if (m == 1) return;  // two pinned particles: nothing may move
  for (int k = 0; k + 1 < m; ++k) upper[k] = -glm::dot(normals[k], normals[k + 1]);
  for (int k = 1; k < m; ++k) {
    float factor = upper[k - 1] / diagonal[k - 1];
    diagonal[k] -= factor * upper[k - 1];
    lambdas[k] -= factor * lambdas[k - 1];
  }
  lambdas[m - 1] /= diagonal[m - 1];
  for (int k = m - 2; k >= 0; --k) lambdas[k] = (lambdas[k] - upper[k] * lambdas[k + 1]) / diagonal[k];
  for (int i = 1; i < m; ++i) positions[i] += normals[i - 1] * lambdas[i - 1] - normals[i] * lambdas[i];
}

void RopeSolver::solveTethers(float segmentLength, Vector3 startPin, Vector3 endPin) {
  // Particle i can be no farther from a pin than the rope between them is long: it must lie in
  // the lens where two balls around the pins meet. Near taut the lens shrinks to the straight
  // line between the pins, which is where the Newton step alone converges worst.
  const int last = particleCount() - 1;
  Vector3 axisDir = endPin - startPin;
  float span = glm::length(axisDir);
  if (span > 1e-9f) axisDir /= span;
  for (int i = 1; i < last; ++i) {
    Vector3& p = positions_[static_cast<size_t>(i)];
    float ra = segmentLength * static_cast<float>(i);
    float rb = segmentLength * static_cast<float>(last - i);
    Vector3 da = p - startPin;
    Vector3 db = p - endPin;
    const float da2 = glm::dot(da, da), db2 = glm::dot(db, db);
    // Well inside both balls (most particles, most of the time): no square roots needed.
    if (da2 < ra * ra * kSurelyInside && db2 < rb * rb * kSurelyInside) continue;
    float la = std::sqrt(da2);
    float lb = std::sqrt(db2);
    if (la <= ra && lb <= rb) continue;
    if (la > ra) {
      Vector3 onA = startPin + da * (ra / la);
      if (glm::length(onA - endPin) <= rb) {
        p = onA;
        continue;
      }
    }
    if (lb > rb) {
      Vector3 onB = endPin + db * (rb / lb);
      if (glm::length(onB - startPin) <= ra) {
        p = onB;
        continue;
      }
    }
    // Outside both: the nearest point of the lens is on the circle where the two spheres meet.
    if (span <= 1e-9f) continue;
    if (span >= ra + rb) {
      p = startPin + axisDir * (span * ra / (ra + rb));
      continue;
    }
    float along = (span * span + ra * ra - rb * rb) / (2.0f * span);
    float ring = std::sqrt(std::max(0.0f, ra * ra - along * along));
    Vector3 off = da - axisDir * glm::dot(da, axisDir);
    float offLen = glm::length(off);
    Vector3 outward = offLen > 1e-9f ? off / offLen : Vector3(0.0f);
    p = startPin + axisDir * along + outward * ring;
  }
}

}  // namespace tall
