// A filled shape in its rectangle (a panel, a heart of the lives row, a start-screen picture):
// its colour and shape; the UI painter turns it into triangles.
#pragma once

#include "platform/anim/anim.h"
#include "platform/scene/registry.h"

namespace tall {

// Every shape fills its rectangle, stretched with it. Giraffe and Bush carry their own colours,
// which the image's colour tints (white shows them as drawn); the others take the image's colour.
// Custom stands for a picture with no drawing of its own yet and shows as its rectangle.
enum class ImageShape { Rect, RoundedRect, Heart, BrokenHeart, Tear, Custom, Giraffe, Bush, Banner };

// An animator's colour track recolours it (a heart that flashes and fades as it breaks).
class Image : public Component, public ColorTarget {
 public:
  TALL_COMPONENT(Image)

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 0.0f;  // canvas units, RoundedRect

  void setAnimatedColor(Color animated) override { color = animated; }
  static void declareFields(FieldList<Image>& f);
};

}  // namespace tall
