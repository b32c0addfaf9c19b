// A filled shape in its rectangle (a panel, a heart of the lives row): colour and shape only for
// now; the renderer draws them later.
#pragma once

#include "platform/scene/registry.h"

namespace tall {

enum class ImageShape { Rect, RoundedRect, Heart, BrokenHeart, Tear, Custom };

class Image : public Component {
 public:
  TALL_COMPONENT(Image)

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 0.0f;  // canvas units, RoundedRect

  static void declareFields(FieldList<Image>& f);
};

}  // namespace tall
