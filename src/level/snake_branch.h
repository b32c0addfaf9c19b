// A snake branch: its model, collapsed to nothing at scene start, grows to full size in one second
// once the giraffe comes within reach, so that branches spring up ahead of the running giraffe.
#pragma once

#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class Player;

// Sets `target`'s local scale to `newScale` and moves it by the change of scale about `pivot`:
// to Q + (Q - P) * (newScale.x / old x scale), P the target's and Q the pivot's world position.
// With an old x scale of (nearly) 0 the factor is undefined: only the scale is set.
void ScaleAround(Transform& target, const Transform& pivot, Vector3 newScale);

// Expected hierarchy: the branch's model is its child 0; it grows from the branch's own position.
class SnakeBranch : public Component {
 public:
  TALL_COMPONENT(SnakeBranch)
  TALL_HUB_HANDLERS(SnakeBranch)

  void onTick() override;

  static void declareFields(FieldList<SnakeBranch>& f);
  static void declareHandlers(HubHandlers<SnakeBranch>& h) { h.on(EventManager::OnSceneStart, &SnakeBranch::SceneStart); }

 private:
  void SceneStart();

  float scaleUpDistance = 15.0f;  // world units, measured in 3D
  Handle<Player> giraffe;
  Handle<SceneObject> scaleObject;
  bool bDoOnce = true;
  float scale = 0.0f;  // the growth, 0 to 1
};

}  // namespace tall
