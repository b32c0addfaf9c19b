// The analytics service's files: NDJSON lines appended, read back and rewritten whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tall {

// Appends each line and a newline to `path`, creating missing folders. When the file would grow
// past `maxBytes` it is first renamed to "<path>.1" (replacing an older one), so the lines of the
// service never take more than about twice that. False with `error` on a failed write.
bool appendLines(const std::string& path, const std::vector<std::string>& lines, uint64_t maxBytes,
                 std::string& error);
// The non-empty lines of `path` (none when it is missing); a last line without its newline (a
// write cut short) is left out.
std::vector<std::string> readLines(const std::string& path);
// Replaces `path` with these lines through a temporary file and a rename; no lines removes it.
bool rewriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace tall
