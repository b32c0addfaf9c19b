/*
 * Reads whole files through stdio and turns byte offsets into line and column. One reader does the
 * work and reports both a finished message and its parts, from which the asset variant picks its
 * own wording.
 */
#include "platform/json/json.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tall {

namespace {

std::string osReason(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

bool readTextFile(const std::string& path, std::string& text, std::string& error, FileReadFailure* failure) {
  FileReadFailure why;
  errno = 0;
  // stdio rather than a stream: the web build leaves iostream out, which saves a tenth of its code.
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    std::string content;
    char chunk[16384];
    size_t got = 0;
    // A folder opens, then refuses to be read: ferror says so.
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may overwrite errno and with it the reason the read failed.
    const int readErrno = errno;
    std::fclose(in);
    if (!failed) {
      // Handed over only after a complete read, so on failure the caller's `text` keeps what it
      // had.
      text = std::move(content);
      return true;
    }
    errno = readErrno;
    why.opened = true;
  }
  why.osReason = osReason(errno);
  error = path + (why.opened ? ": cannot be read: " : ": cannot be opened: ") + why.osReason;
  if (failure) *failure = std::move(why);
  return false;
}

bool readAssetText(const std::string& path, std::string& text, std::string& reason) {
  std::string located;
  FileReadFailure failure;
  if (readTextFile(path, text, located, &failure)) return true;
  reason = failure.opened ? "cannot read the file" : "cannot open the file";
  return false;
}

TextPlace lineAndColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPlace place;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      lineStart = i + 1;
    }
  }
  place.column = static_cast<int>(offset - lineStart) + 1;
  return place;
}

}  // namespace tall
