// Ivy: collapsed at scene start, it grows back to its designed size once the giraffe is near on
// the ground, then arms the tree branch or fruit it holds, and shrinks away once the giraffe has passed it.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class Player;

// Holds, anywhere below it, what it arms: a TreeBranch (the first one found) or else its
// interactibles that take the growth hint, and its first
// collider, which stays off until the ivy has grown.
class Ivy : public Component {
 public:
  TALL_COMPONENT(Ivy)
  TALL_HUB_HANDLERS(Ivy)

  void onTick() override;

  static void declareFields(FieldList<Ivy>& f);
  static void declareHandlers(HubHandlers<Ivy>& h) { h.on(EventManager::OnSceneStart, &Ivy::SceneStart); }

 private:
  void SceneStart();
  void Arm();

  Handle<Player> giraffe;
  float scaleUpDistance = 5.0f;  // world units, on the ground plane (x and z)
  Vector3 initialScale{1.0f};
  bool bDoOnce = true;
  bool bCanCheckXDistance = false;
  float xPos = 0.0f;  // how far along the run the ivy stands
  // A branch hit destroys its collider: held by a handle, never read once gone.
  Handle<Collider> col;
};

}  // namespace tall
