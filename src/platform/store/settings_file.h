// Reading, writing and setting aside the settings file; the store's file system side.
#pragma once

#include "platform/store/store.h"

#include <string>
#include <string_view>

namespace tall {

enum class FileRead { kMissing, kRead, kNotAFile, kFailed };
// Reads the whole file at `path` into `text`; `error` says why for kNotAFile and kFailed.
FileRead readWholeFile(const std::string& path, std::string& text, std::string& error);

// Parses a settings document. On failure `error` says where (line and column for JSON syntax,
// the field otherwise) and what was wrong, and `out` is left empty.
bool parseSettings(std::string_view text, SettingsValues& out, std::string& error);
std::string serializeSettings(const SettingsValues& values);

// Writes `text` to a temporary file of its own beside `path` ("<path>.tmp-XXXXXX"), flushes it to
// the disk and renames it over `path`, creating missing folders first. Readers see the old file or
// the new one, whole. On failure no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

// Renames `path` to the first "<path>.corrupt-N" that does not exist yet; returns that name,
// or "" with `error` set.
std::string setFileAside(const std::string& path, std::string& error);

// Whether nlohmann-json can write `text` (it refuses strings that are not valid UTF-8).
bool isWritableJsonString(std::string_view text);

}  // namespace tall
