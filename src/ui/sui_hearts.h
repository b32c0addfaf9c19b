// One heart of the play screen's lives row: the whole-heart picture and the broken-heart picture
// that replaces it while the heart's break animation plays.
#pragma once

#include "platform/scene/scene.h"

#include <utility>

namespace tall {

struct SUIHearts {
  ObjectRef wholeHeart;
  ObjectRef brokenHearts;

  SUIHearts(ObjectRef wHeart, ObjectRef bHearts) : wholeHeart(std::move(wHeart)), brokenHearts(std::move(bHearts)) {}
};

}  // namespace tall
