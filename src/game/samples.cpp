/*
 * Holds the fixed table of sandbox scenes, which both the lookup by name and the printed list
 * read, so a new entry in the table appears in both.
 */
#include "game/samples.h"

namespace tall {

const std::vector<Sample>& samples() {
  // Built on the first call and kept until the program ends, so the pointers findSample returns
  // stay valid.
  static const std::vector<Sample> list = {
      {"rope", "samples/rope.json", "a rope hung between two posts drapes over a ball (particle rope, rope colliders, tube)"},
      {"slicer", "samples/slicer.json", "a box cut by a tilted plane; the upper part lifts away to show the caps"},
      {"physics-pile", "samples/physics_pile.json", "27 boxes dropped on the ground, piling and settling (rigid bodies)"},
      {"ragdoll", "samples/ragdoll.json", "a four-legged body of boxes on ball joints, dropped and falling limp"},
      {"easings", "samples/easings.json", "one box per easing curve, all moving in step, there and back"},
      {"ui", "samples/ui.json", "a canvas with a panel, pictures, a label and a button (canvas, images, text)"},
      {"ik-legs", "samples/ik_legs.json", "the giraffe walking slowly: its four legs step on the ground (two-bone IK)"},
  };
  return list;
}

const Sample* findSample(std::string_view name) {
  for (const Sample& s : samples()) {
    // Compares the text, not the pointers; the match is exact, including case.
    if (name == s.name) return &s;
  }
  return nullptr;
}

std::string sampleList() {
  std::string out;
  for (const Sample& s : samples()) {
    std::string name = s.name;
    // Pads to 14 columns but would also cut a longer name; "physics-pile", at 12, leaves two
    // spaces.
    name.resize(14, ' ');
    out += name + s.description + "\n";
  }
  return out;
}

}  // namespace tall
