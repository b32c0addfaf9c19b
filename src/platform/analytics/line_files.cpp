/*
 * Stores lists of lines on disk with C stdio and std::filesystem, reporting a failed write as
 * false plus a message that begins with the path. Appending and rewriting share one writer that
 * ends each line with a newline, and reading relies on that newline to tell a whole line from a
 * torn one. The upload worker reads its pending file once at the start, appends fresh lines, and
 * rewrites the file after a delivery or a drop.
 */
#include "platform/analytics/line_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tall {

namespace {

bool ensureFolder(const std::string& path, std::string& error) {
  const fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    error = path + ": cannot create its folder: " + ec.message();
    return false;
  }
  return true;
}

// The flush brings out errors of stdio's buffer here; callers check fclose as well.
bool writeAll(std::FILE* f, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) return false;
    if (std::fputc('\n', f) == EOF) return false;
  }
  return std::fflush(f) == 0;
}

}  // namespace

bool appendLines(const std::string& path, const std::vector<std::string>& lines, uint64_t maxBytes,
                 std::string& error) {
  if (lines.empty()) return true;
  if (!ensureFolder(path, error)) return false;
  uint64_t adding = 0;
  for (const std::string& line : lines) adding += line.size() + 1;
  std::error_code ec;
  const uint64_t size = fs::exists(path, ec) ? fs::file_size(path, ec) : 0;
  // With maxBytes 100, a 90-byte file takes 10 more bytes but is set aside before 11. An empty or
  // missing file is never set aside, so a batch larger than the limit is still written whole.
  // UINT64_MAX turns this off.
  if (!ec && size > 0 && size + adding > maxBytes) {
    fs::rename(path, path + ".1", ec);
    if (ec) {
      error = path + ": cannot set it aside as " + path + ".1: " + ec.message();
      return false;
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    error = path + ": cannot open for appending: " + std::strerror(errno);
    return false;
  }
  const bool ok = writeAll(f, lines);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    error = path + ": write failed: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  size_t start = 0;
  for (;;) {
    const size_t end = all.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a crash is not a whole event
    if (end > start) out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool rewriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::error_code ec;
  // Removing a file that is already missing sets no error, so this succeeds too.
  if (lines.empty()) {
    fs::remove(path, ec);
    if (ec) {
      error = path + ": cannot remove: " + ec.message();
      return false;
    }
    return true;
  }
  if (!ensureFolder(path, error)) return false;
  // Written beside the target, so the rename stays within one folder and a failed write leaves the
  // old file as it was.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = temp + ": cannot open for writing: " + std::strerror(errno);
    return false;
  }
  const bool ok = writeAll(f, lines);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    error = temp + ": write failed: " + std::strerror(errno);
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, path, ec);
  if (ec) {
    error = path + ": cannot replace: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tall
