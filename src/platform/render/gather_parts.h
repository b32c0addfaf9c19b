// The parts of gatherFrame that live in their own files.
#pragma once

#include "platform/render/render.h"

namespace tall::render_detail {

// Appends a disc for every enabled BlobShadow that finds ground below it.
void gatherShadows(const World& world, RenderFrame& frame);
// Appends every live particle of the enabled emitters that the view can see, back to front.
void gatherBillboards(const World& world, RenderFrame& frame);

}  // namespace tall::render_detail
