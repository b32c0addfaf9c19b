/*
 * Registers Image's fields with a FieldList under string names.
 */
#include "platform/canvas/image.h"

namespace tall {

void Image::declareFields(FieldList<Image>& f) {
  f.field("color", &Image::color);
  // The table pairs each ImageShape value with its name, so a new enumerator needs a row here too.
  f.field("shape", &Image::shape,
          {{"Rect", ImageShape::Rect},
           {"RoundedRect", ImageShape::RoundedRect},
           {"Heart", ImageShape::Heart},
           {"BrokenHeart", ImageShape::BrokenHeart},
           {"Tear", ImageShape::Tear},
           {"Custom", ImageShape::Custom},
           {"Giraffe", ImageShape::Giraffe},
           {"Bush", ImageShape::Bush},
           {"Banner", ImageShape::Banner}});
  f.field("cornerRadius", &Image::cornerRadius);
}

}  // namespace tall
