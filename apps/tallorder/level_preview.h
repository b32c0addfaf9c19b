// A level seen from above for its designer and the README: the track and scenery in their own
// colours, everything the head meets in one colour per kind, the finish line and the walls.
#pragma once

#include "level_kinds.h"
#include "top_down_image.h"

#include <optional>
#include <string>
#include <vector>

namespace tall {

class Engine;

// The colour a kind is drawn in (None: the object's own colours).
Color kindColor(ObjectKind kind);

// Draws the level just loaded in `engine`, before its first frame (growing plants still at their
// authored size); then runs one frame with the end level active to lay out its walls, and draws
// them too. Nothing when the level has no giraffe to start the picture from (`error` says so).
std::optional<TopDownImage> drawLevelPreview(Engine& engine, float pixelsPerMetre, std::string& error);

// `tallorder preview --scene NAME FILE.png [--assets DIR] [--scale PIXELS_PER_METRE]`.
int runPreview(const std::vector<std::string>& args);

}  // namespace tall
