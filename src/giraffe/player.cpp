#include "giraffe/player.h"

namespace tall {

void Player::declareFields(FieldList<Player>& f) {
  f.field("head", &Player::head);
  f.field("body", &Player::body);
  f.field("headClampXMinMax", &Player::headClampXMinMax);
  f.field("headClampYMinMax", &Player::headClampYMinMax);
  f.field("headHitAngleInDeg", &Player::headHitAngleInDeg);
  f.field("headRestrictionLerpValue", &Player::headRestrictionLerpValue);
  f.field("particlePrefab", &Player::particlePrefab);
  f.field("particlePosOffset", &Player::particlePosOffset);
  f.field("particleUniformScaleOffset", &Player::particleUniformScaleOffset);
  f.field("maximumHealth", &Player::maximumHealth);
  f.field("headRotationRadius", &Player::headRotationRadius);
  f.field("headRotationSpeed", &Player::headRotationSpeed);
  f.field("bodySpeed", &Player::bodySpeed);
  f.field("bodyShake", &Player::bodyShake);
  f.field("danceToWinDelay", &Player::danceToWinDelay);
  f.field("headRotationPivot", &Player::headRotationPivot);
}

void Player::onCreate() {
  health = maximumHealth;
  if (SceneObject* h = head.get()) headLocalPosition = h->transform().localPosition();
  defaultHorizontalClampMinMax = headClampXMinMax;
  defaultVerticalClampMinMax = headClampYMinMax;
}

}  // namespace tall
