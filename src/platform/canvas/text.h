// A text label: its string, size, colour and alignment in its rectangle. Only the data lives here
// for now; the renderer bakes the fonts and lays the glyphs out later.
#pragma once

#include "platform/scene/registry.h"

#include <string>

namespace tall {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Component {
 public:
  TALL_COMPONENT(Text)

  float fontSize = 36.0f;  // canvas units
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  TextAlignment alignment = TextAlignment::Center;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  static void declareFields(FieldList<Text>& f);

 private:
  std::string text_;
};

}  // namespace tall
