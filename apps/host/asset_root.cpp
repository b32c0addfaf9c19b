/*
 * Looks for the content folder by its build.json, first from the working folder upwards, then
 * beside the executable that Linux names in /proc/self/exe.
 */
#include "host/asset_root.h"

#include <filesystem>
#include <system_error>

namespace tall {

namespace fs = std::filesystem;

std::string findAssetsRoot() {
  std::error_code ec;
  for (fs::path dir = fs::current_path(ec); !ec && !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "assets" / "build.json", ec)) return (dir / "assets").string();
    // The parent of the root is the root itself, so without this stop the loop would not end.
    if (dir == dir.root_path()) break;
  }
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path() / "assets";
    if (fs::exists(beside / "build.json", ec)) return beside.string();
  }
  return {};
}

}  // namespace tall
