/*
 * Registers Text's string, size, colour and alignment with a FieldList under string names.
 */
#include "platform/canvas/text.h"

namespace tall {

void Text::declareFields(FieldList<Text>& f) {
  // The string is private, but a static member may take its address; access through this pointer
  // does not go through setText.
  f.field("text", &Text::text_);
  f.field("fontSize", &Text::fontSize);
  f.field("color", &Text::color);
  f.field("alignment", &Text::alignment,
          {{"TopLeft", TextAlignment::TopLeft},
           {"Top", TextAlignment::Top},
           {"TopRight", TextAlignment::TopRight},
           {"Left", TextAlignment::Left},
           {"Center", TextAlignment::Center},
           {"Right", TextAlignment::Right},
           {"BottomLeft", TextAlignment::BottomLeft},
           {"Bottom", TextAlignment::Bottom},
           {"BottomRight", TextAlignment::BottomRight}});
}

}  // namespace tall
