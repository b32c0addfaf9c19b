// A text label: its string, size, colour and alignment in its rectangle. Only the data lives here
// for now; the renderer bakes the fonts and lays the glyphs out later.
#pragma once

#include "platform/anim/anim.h"
#include "platform/scene/registry.h"

#include <string>

namespace tall {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// An animator's colour track recolours it, as it does an Image.
class Text : public Component, public ColorTarget {
 public:
  TALL_COMPONENT(Text)

  float fontSize = 36.0f;  // canvas units
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  TextAlignment alignment = TextAlignment::Center;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  void setAnimatedColor(Color animated) override { color = animated; }
  static void declareFields(FieldList<Text>& f);

 private:
  std::string text_;
};

}  // namespace tall
