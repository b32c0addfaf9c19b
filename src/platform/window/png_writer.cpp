#include "platform/window/window.h"

#include <cerrno>
#include <cstring>

// Static: another module may compile its own copy of the writer without a clash at link time.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tall {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "cannot write '" + path + "': " + std::to_string(rgba.size()) + " bytes are no " +
            std::to_string(width) + "x" + std::to_string(height) + " RGBA image";
    return false;
  }
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    const int e = errno;
    error = "cannot write '" + path + "'" + (e ? std::string(": ") + std::strerror(e) : std::string());
    return false;
  }
  return true;
}

}  // namespace tall
