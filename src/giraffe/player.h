// The giraffe: its head window, health and dance tuning, as the level data sets them.
// The head movement, hits and the dance build on this record.
#pragma once

#include "platform/scene/scene.h"

namespace tall {

class Player : public Component {
 public:
  TALL_COMPONENT(Player)

  bool BIsAlive() const { return bIsAlive; }
  void BIsAlive(bool v) { bIsAlive = v; }
  bool BCanDance() const { return bCanDance; }
  void BCanDance(bool v) { bCanDance = v; }
  int Health() const { return health; }
  bool BIsPlayingEndLevel() const { return bIsPlayingEndLevel; }
  void BIsPlayingEndLevel(bool v) { bIsPlayingEndLevel = v; }
  const ObjectRef& Head() const { return head; }
  void Head(ObjectRef v) { head = std::move(v); }
  const ObjectRef& DummyGiraffeHead() const { return dummyGiraffeHead; }
  void DummyGiraffeHead(ObjectRef v) { dummyGiraffeHead = std::move(v); }

  void onCreate() override;

  static void declareFields(FieldList<Player>& f);

 private:
  ObjectRef head;
  ObjectRef body;
  Vector2 headClampXMinMax{0.0f};
  Vector2 headClampYMinMax{0.0f};
  float headHitAngleInDeg = 60.0f;
  float headRestrictionLerpValue = 0.25f;
  TemplateRef particlePrefab;
  Vector3 particlePosOffset{0.0f};
  float particleUniformScaleOffset = 0.0f;
  int maximumHealth = 3;
  int health = 0;
  float headRotationRadius = 0.25f;
  float headRotationSpeed = 8.0f;
  float bodySpeed = 2.0f;
  float bodyShake = 5.0f;
  float danceToWinDelay = 10.0f;
  Vector3 headLocalPosition{0.0f};
  bool bCanDance = false;
  ObjectRef headRotationPivot;
  bool bIsAlive = true;
  bool bIsPlayingEndLevel = false;
  ObjectRef dummyGiraffeHead;
  Vector2 defaultHorizontalClampMinMax{0.0f};
  Vector2 defaultVerticalClampMinMax{0.0f};
};

}  // namespace tall
