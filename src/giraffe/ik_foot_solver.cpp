#include "giraffe/ik_foot_solver.h"

#include "flow/event_manager.h"
#include "flow/sound_names.h"
#include "giraffe/player.h"
#include "platform/engine/engine.h"
#include "flow/level_fault.h"
#include "platform/core/scene_needs.h"

#include <cmath>

namespace tall {

namespace {

// How far down the ground ray looks, from the body.
constexpr float kGroundRayLength = 10.0f;
// The first dance frame's target heights; the sides differ a little so the two never coincide.
constexpr float kLeftDanceStartHeight = 0.181f;
constexpr float kRightDanceStartHeight = 0.183f;

}  // namespace

void IKFootSolver::declareFields(FieldList<IKFootSolver>& f) {
  f.field("layer", &IKFootSolver::layer).required();
  f.field("body", &IKFootSolver::body).required();
  f.field("otherFoot", &IKFootSolver::otherFoot).required();
  f.field("speed", &IKFootSolver::speed);
  f.field("stepDistance", &IKFootSolver::stepDistance);
  f.field("stepLength", &IKFootSolver::stepLength);
  f.field("stepHeight", &IKFootSolver::stepHeight);
  f.field("footstepGain", &IKFootSolver::footstepGain);
  f.field("footOffset", &IKFootSolver::footOffset);
  f.field("drawGizmo", &IKFootSolver::drawGizmo);
  f.field("gizmoRadius", &IKFootSolver::gizmoRadius);
  f.field("giraffe", &IKFootSolver::giraffe).required();
  f.field("particle", &IKFootSolver::particle);
  f.field("bIsLeftLeg", &IKFootSolver::bIsLeftLeg);
  f.field("danceSpeed", &IKFootSolver::danceSpeed);
}

void IKFootSolver::Move() { bCanMove = true; }

void IKFootSolver::StartDance() {
  bCanMove = false;
  bCanDance = true;
}

void IKFootSolver::declareHandlers(HubHandlers<IKFootSolver>& h) {
  h.on(EventManager::OnLose, &IKFootSolver::OnFinish).on(EventManager::OnWin, &IKFootSolver::OnFinish);
}

void IKFootSolver::onFirstFrame() {
  Transform& t = transform();
  footSpacing = t.localPosition().x;
  oldPosition = currentPosition = newPosition = t.position();
  lerp = 1.0f;
  ikTargetStartPos = t.localPosition();
  bCanDance = false;
  bCanMove = false;

  // A name the layers file lacks is the level check's to report (declareNeeds); the ray leaves it out.
  groundMask_ = 0;
  for (const std::string& name : layer) {
    const int index = world().layers().layerOf(name);
    if (index >= 0) groundMask_ |= layerBit(index);
  }
  if (groundMask_ == 0) reportFault(*this, "layer", "no ground layer to cast at; this foot never steps");
  faultIf(!body.get(), *this, "body", "not set; this foot never steps");
  faultIf(!giraffe.get(), *this, "giraffe", "not set; this foot never steps");
  if (!otherFoot.get()) {
    reportFault(*this, "otherFoot", "not set; this foot steps without waiting for a partner");
    partnerReported_ = true;
  }
}

void IKFootSolver::declareNeeds(SceneNeeds& needs) const {
  for (const std::string& name : layer) needs.layer(name, "layer", "the ground ray does not look for it");
}

void IKFootSolver::onTick() {
  // The giraffe's own dance flag starts the legs' dance too, so a dance begun without
  // StartDance() still reaches them.
  if (!bCanDance) {
    SceneObject* root = giraffe.get();
    const Player* player = root ? root->getComponent<Player>() : nullptr;
    if (player && player->BCanDance()) StartDance();
  }
  if (bCanMove) {
    Step();
  } else if (bCanDance) {
    Dance();
  }
}

void IKFootSolver::Step() {
  Transform& target = transform();
  // The target shows what the previous frame computed.
  target.setPosition(currentPosition);

  SceneObject* bodyObject = body.get();
  SceneObject* root = giraffe.get();
  if (bodyObject && root) {
    const Transform& b = bodyObject->transform();
    const Vector3 origin = b.position() + root->transform().right() * footSpacing;
    RaycastHit hit;
    if (engine().physics.raycast(origin, -axis::kUp, kGroundRayLength, hit, groundMask_)) {
      const Vector3 h = hit.point;
      const IKFootSolver* partner = otherFoot.get();
      if (!partner && !partnerReported_) {
        reportFault(*this, "otherFoot", "no longer exists; this foot steps without waiting for a partner");
        partnerReported_ = true;
      }
      const bool partnerPlanted = !partner || partner->lerp >= 1.0f;
      if (glm::distance(newPosition, h) > stepDistance && partnerPlanted && lerp >= 1.0f) {
        lerp = 0.0f;
        // A foot left behind steps past the ground spot; a foot ahead of it steps back past it.
        const float d = b.inverseTransformPoint(h).z > b.inverseTransformPoint(newPosition).z ? 1.0f : -1.0f;
        newPosition = h + b.forward() * stepLength * d + footOffset;
      }
    }
  }

  if (lerp < 1.0f) {
    Vector3 p = glm::mix(oldPosition, newPosition, clamp01(lerp));
    p.y += std::sin(lerp * kPi) * stepHeight;
    currentPosition = p;
    lerp += engine().clock.deltaTime() * speed;
    stepping_ = true;
  } else {
    if (stepping_) {
      stepping_ = false;
      playSound(sound::kFootstep, footstepGain);
    }
    oldPosition = newPosition;
    // The step's last blend fell short of its end by up to one frame; the foot lands on its spot.
    currentPosition = newPosition;
    if (SceneObject* effect = particle.get()) effect->transform().setPosition(newPosition);
  }
}

void IKFootSolver::Dance() {
  Transform& target = transform();
  if (bDoOnce) {
    bDoOnce = false;
    ikTargetStartPos.y = bIsLeftLeg ? kLeftDanceStartHeight : kRightDanceStartHeight;
    target.setLocalPosition(ikTargetStartPos);
    currentPosition = ikTargetStartPos;
    danceLerpLeft = 0.0f;
    danceLerpRight = 0.0f;
    return;
  }
  target.setLocalPosition(currentPosition);
  const float advance = engine().clock.deltaTime() * speed;
  // Each leg adds to its side's shared phase, so a side with two legs advances twice a frame.
  if (bIsLeftLeg) {
    currentPosition.y = 0.5f + 0.5f * std::sin(danceLerpLeft * danceSpeed);
    danceLerpLeft += advance;
  } else {
    currentPosition.y = 0.5f - 0.5f * std::sin(danceLerpRight * danceSpeed);
    danceLerpRight += advance;
  }
}

void IKFootSolver::OnFinish() {
  if (SceneObject* effect = particle.get()) effect->setActive(false);
  // A dance outlives the end of the level; otherwise the leg goes, and its subscriptions with it.
  if (!bCanDance) object().setActive(false);
}

}  // namespace tall
