/*
 * Turns settings text into typed maps and back, and moves that text to and from disk. Parsing has
 * two stages, JSON syntax and then the shape of the document, and a fault from either is reported
 * with its line and column where one can be found. Writing goes through a temporary file, a flush
 * and a rename, in that order. Failures come back as a result with an error text and nothing is
 * logged here, so the caller decides what becomes of the file.
 */
#include "platform/store/settings_file.h"

#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tall {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFormatVersion = 1;
constexpr int kMaxSetAsideNumber = 100000;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string describe(const json& j) { return describeJson(j); }

// Always returns false, so a check can set the error and leave its function in one statement.
bool fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// A fault of the document, at the JSON pointer of the value it is about.
struct Fault {
  std::string pointer;
  std::string message;
};

bool fail(Fault& fault, std::string pointer, std::string message) {
  fault = {std::move(pointer), std::move(message)};
  return false;
}

// Sees only the sections parsed so far, so the clash checks in parseValues rely on its order:
// ints, floats, strings.
template <typename Map>
bool takenElsewhere(std::string_view key, const Map& map) {
  return map.find(key) != map.end();
}

const std::vector<std::string> kSections = {"version", "ints", "floats", "strings"};

// Checks all top-level names before reading a section, so an unknown field is reported ahead of a
// bad value. A missing section or version is accepted. On failure `out` may be partly filled;
// parseSettings clears it.
bool parseValues(const json& doc, SettingsValues& out, Fault& fault) {
  if (!doc.is_object()) return fail(fault, "", "expected a JSON object at the top, found " + describe(doc));
  for (const auto& [name, value] : doc.items()) {
    const std::string at = "/" + pointerToken(name);
    if (name == "version") {
      if (!value.is_number_integer() || value.get<int64_t>() != kFormatVersion)
        return fail(fault, at, "field \"version\": expected " + std::to_string(kFormatVersion) + ", found " + describe(value));
    } else if (name != "ints" && name != "floats" && name != "strings") {
      return fail(fault, at,
                  "unknown field " + jsonQuoted(name) + " (expected version, ints, floats, strings)" + didYouMean(name, kSections));
    } else if (!value.is_object()) {
      return fail(fault, at, "field " + jsonQuoted(name) + ": expected an object of keys, found " + describe(value));
    }
  }
  auto section = [&](const char* name) -> const json* {
    auto it = doc.find(name);
    return it == doc.end() ? nullptr : &*it;
  };
  auto where = [](const char* sectionName, const std::string& key) {
    return std::string("field \"") + sectionName + "\"." + jsonQuoted(key);
  };
  auto pointer = [](const char* sectionName, const std::string& key) {
    return std::string("/") + sectionName + "/" + pointerToken(key);
  };
  if (const json* ints = section("ints")) {
    for (const auto& [key, value] : ints->items()) {
      bool fits = false;
      // is_number_integer() is true for unsigned numbers as well, so these are tested first, as
      // uint64_t. Read as int64_t, 18446744073709551615 would become -1 and pass for a valid int.
      if (value.is_number_unsigned()) {
        fits = value.get<uint64_t>() <= INT32_MAX;
      } else if (value.is_number_integer()) {
        fits = value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
      }
      if (!fits)
        return fail(fault, pointer("ints", key), where("ints", key) + ": expected a 32-bit integer, found " + describe(value));
      out.ints[key] = static_cast<int>(value.get<int64_t>());
    }
  }
  if (const json* floats = section("floats")) {
    for (const auto& [key, value] : floats->items()) {
      const std::string at = pointer("floats", key);
      // Whole numbers count too: 3 in "floats" is read as 3.0f.
      if (!value.is_number()) return fail(fault, at, where("floats", key) + ": expected a number, found " + describe(value));
      // Range check before narrowing: a double beyond float's range does not convert.
      if (!(std::fabs(value.get<double>()) <= FLT_MAX))
        return fail(fault, at, where("floats", key) + ": " + describe(value) + " is out of float range");
      auto f = static_cast<float>(value.get<double>());
      if (takenElsewhere(key, out.ints))
        return fail(fault, at, "key " + jsonQuoted(key) + " is in both \"ints\" and \"floats\"");
      out.floats[key] = f;
    }
  }
  if (const json* strings = section("strings")) {
    for (const auto& [key, value] : strings->items()) {
      const std::string at = pointer("strings", key);
      if (!value.is_string()) return fail(fault, at, where("strings", key) + ": expected a string, found " + describe(value));
      if (takenElsewhere(key, out.ints) || takenElsewhere(key, out.floats))
        return fail(fault, at, "key " + jsonQuoted(key) + " is in \"strings\" and in another section");
      out.strings[key] = value.get<std::string>();
    }
  }
  return true;
}

std::string atPlace(int line, int column, const std::string& message) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

// write() may take only part of the text: if 4096 of 10000 bytes go out, the loop carries on with
// the other 5904. An interrupted call is repeated; on another error errno is left for the caller
// to read.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes the rename itself durable; not every file system can sync a folder, so this is best effort.
void syncFolder(const fs::path& folder) {
  // An empty folder means `path` was a bare file name, which lies in the working folder.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileRead readWholeFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  // Tested before `ec`, because status() can set `ec` for a missing path too, and a missing file
  // must not count as a failure.
  if (status.type() == fs::file_type::not_found) return FileRead::kMissing;
  if (ec) {
    error = "cannot be examined: " + ec.message();
    return FileRead::kFailed;
  }
  // status() follows links, so a link to a regular file passes. Checking before the read also
  // keeps it from blocking on a FIFO.
  if (status.type() != fs::file_type::regular) {
    error = "is not a regular file";
    return FileRead::kNotAFile;
  }
  std::string located;
  FileReadFailure failure;
  if (!readTextFile(path, text, located, &failure)) {
    // The caller puts the path in front.
    error = failure.opened ? "reading failed part way" : "cannot be read: " + failure.osReason;
    return FileRead::kFailed;
  }
  return FileRead::kRead;
}

bool parseSettings(std::string_view text, SettingsValues& out, std::string& error) {
  out = {};
  JsonDocument doc;
  doc.text = std::string(text);
  SceneError syntax;
  if (!parseJsonDocument(doc, syntax)) return fail(error, atPlace(syntax.line, syntax.column, syntax.message));
  Fault fault;
  if (!parseValues(doc.root, out, fault)) {
    // Drops the values read before the fault, so the caller gets all of the document or nothing.
    out = {};
    TextPlace place;
    error = placeOfPointer(doc.text, fault.pointer, place) ? atPlace(place.line, place.column, fault.message) : fault.message;
    return false;
  }
  return true;
}

// The strings and keys must be valid UTF-8, or dump() fails; SettingsStore checks them with
// isWritableJsonString before storing them.
std::string serializeSettings(const SettingsValues& values) {
  json doc = {{"version", kFormatVersion}, {"ints", json::object()}, {"floats", json::object()}, {"strings", json::object()}};
  for (const auto& [key, value] : values.ints) doc["ints"][key] = value;
  // Widening a float to double is exact, so 0.1f is written as 0.10000000149011612 and narrows
  // back to the same float on reading.
  for (const auto& [key, value] : values.floats) doc["floats"][key] = value;
  for (const auto& [key, value] : values.strings) doc["strings"][key] = value;
  return doc.dump(2) + "\n";
}

bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error) {
  const fs::path target(path);
  const fs::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail(error, "cannot create the folder " + folder.string() + ": " + ec.message());
  }
  // A name of this write's own: two games saving at once must not write into one temporary.
  std::string temp = path + ".tmp-XXXXXX";
  // mkstemp() fills in the X's in place, so `temp` holds the real name from here on. It creates
  // the file readable by its owner only, hence the wider mode set next.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(error, "cannot create a temporary file beside " + path + ": " + errnoText(errno));
  ::fchmod(fd, 0644);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Names the first step that failed; empty means all went well so far.
  std::string step;
  if (!writeAll(fd, text)) step = "writing " + temp;
  else if (::fsync(fd) != 0) step = "flushing " + temp + " to disk";
  // Saved at once, since close() may overwrite errno.
  int err = errno;
  // The descriptor is closed on every path, but a close error counts only if nothing failed
  // earlier, so the first cause is the one reported.
  if (::close(fd) != 0 && step.empty()) {
    step = "closing " + temp;
    err = errno;
  }
  // Renaming comes only after a successful flush and close; otherwise a crash could leave the
  // target name on a file whose data never reached the disk.
  if (step.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
    step = "renaming " + temp + " over it";
    err = errno;
  }
  if (!step.empty()) {
    ::unlink(temp.c_str());
    return fail(error, step + " failed: " + errnoText(err));
  }
  syncFolder(folder);
  return true;
}

// On failure the file stays under its old name, and the caller must not write over it if its
// content is to be kept.
std::string setFileAside(const std::string& path, std::string& error) {
  for (int n = 1; n <= kMaxSetAsideNumber; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name.
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    // rename() silently replaces an existing file, which is why taken names are skipped above:
    // with .corrupt-1 and .corrupt-2 present, the file becomes .corrupt-3.
    if (::rename(path.c_str(), candidate.c_str()) != 0) {
      error = "renaming it to " + candidate + " failed: " + errnoText(errno);
      return "";
    }
    return candidate;
  }
  error = "no free name of the form " + path + ".corrupt-N";
  return "";
}

bool isWritableJsonString(std::string_view text) {
  // Without exceptions (the web build has none): bytes that are not UTF-8 are left out of the
  // dump, so the text comes back unchanged exactly when all of it can be written.
  // Read back through the parser every document goes through (another way of calling nlohmann
  // adds a parser of its own to the web page).
  JsonDocument back;
  back.text = json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::ignore);
  SceneError ignored;
  // Compares the decoded string, as the dump itself has quotes and escapes added. The bytes 'a',
  // 0xFF, 'b' come back as "ab", which differs, so the text is refused.
  return parseJsonDocument(back, ignored) && back.root.is_string() && back.root.get_ref<const std::string&>() == text;
}

}  // namespace tall
