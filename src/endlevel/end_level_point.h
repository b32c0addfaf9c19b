// The gap point of an end-level wall: from the moment its wall shows, it watches the giraffe's
// head, colours the gap's outline green when the head is lined up and red when it strays, and
// passes the wall when the head reaches the wall's plane lined up.
#pragma once

#include "platform/mesh/mesh.h"
#include "platform/routines/routines.h"
#include "platform/scene/scene.h"

#include <string>

namespace tall {

class MeshRenderer;

// Expected hierarchy: a collider on the gap point's object, at the centre of the gap; the outline's
// MeshRenderer on the object reached from the gap point's parent by child 0, child 0, child 0; an
// EndLevelObstacle (the wall piece that holds it) on the gap point's object or an ancestor. The
// end-level run goes along world x: the gap is judged by world x along the run and by the (y, z)
// distance across it.
class EndLevelPoint : public Component {
 public:
  TALL_COMPONENT(EndLevelPoint)

  static constexpr Color kAligned{0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr Color kStrayed{1.0f, 0.0f, 0.0f, 1.0f};

  // Set by the end level when it makes the wall.
  float minAcceptDistance = 0.0f;     // the along-run window for passing; beyond it across, not lined up
  float minAlignmentDistance = 0.0f;  // within it across, lined up
  float dummyGiraffePosXOffset = 0.0f;

  // Whether the wall has been passed.
  bool Passed() const { return passed_; }

  void onFirstFrame() override;

  static void declareFields(FieldList<EndLevelPoint>& f);

 private:
  Routine DistanceCheck();
  void setOutline(Color color);

  Handle<Collider> col;
  Handle<MeshRenderer> outline_;  // its own material instance is the outline's material
  bool passed_ = false;
};

}  // namespace tall
