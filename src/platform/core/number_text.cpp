/*
 * Formats through a fixed stack buffer; a negative snprintf result gives an empty string.
 */
#include "platform/core/number_text.h"

#include <cstdio>

namespace tall {

std::string numberText(double value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%g", value);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace tall
