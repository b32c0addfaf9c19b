// JSON and text files read with errors people can act on: the file and the OS's reason, a line and
// column for syntax errors, and short descriptions of values for "expected ..., found ..." messages.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tall {

// Why a whole-file read failed, for callers that word the failure their own way.
struct FileReadFailure {
  bool opened = false;   // false: the file could not be opened; true: it opened but reading failed
  std::string osReason;  // the OS's words, e.g. "No such file or directory"
};

// Reads all of `path` into `text`. On failure `error` reads "<path>: cannot be opened: <OS reason>"
// or "<path>: cannot be read: <OS reason>", and `failure`, when given, gets the parts.
bool readTextFile(const std::string& path, std::string& text, std::string& error,
                  FileReadFailure* failure = nullptr);

// Reads and parses a JSON file. On failure `error` is readTextFile's, or
// "<path>: line L, column C: <reason>" for a syntax error.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

struct TextPlace {
  int line = 1;    // 1-based
  int column = 1;  // 1-based, in bytes
};

// The place of byte `offset`; an offset past the end is the place just after the last byte.
TextPlace lineAndColumn(std::string_view text, size_t offset);

// "line L, column C: <nlohmann's reason>" for an error from parsing `text`.
std::string syntaxErrorText(std::string_view text, const nlohmann::json::parse_error& e);

// `text` as a JSON string literal, quotes and escapes included.
std::string jsonQuoted(std::string_view text);

// "null", "true", "the string \"x\"", "the number 2.5", "an object", "an array of 3".
std::string describeJsonValue(const nlohmann::json& value);

}  // namespace tall
