// JSON text with the places of its values: syntax errors with line and column, and the line and
// column of any value by its JSON pointer, computed only when an error needs them.
#pragma once

#include "platform/scene/scene_error.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tall {

using Json = nlohmann::json;

struct JsonDocument {
  std::string file;
  std::string text;
  Json root;
};

// Reads the whole file; on failure `reason` is "cannot open the file" or "cannot read the file",
// and the caller names the file.
bool readAssetText(const std::string& path, std::string& text, std::string& reason);


// Parses `doc.text`. A syntax error fills `error` (file, line, column, message) and returns false.
bool parseJsonDocument(JsonDocument& doc, SceneError& error);

// Fills in line and column of the errors whose pointer names a value of `text`.
void locateErrors(std::string_view text, std::vector<SceneError>& errors);

// A JSON pointer token with '~' and '/' escaped.
std::string pointerToken(std::string_view key);

// How a value reads in "found ..." messages: null, true, 2.5, "text", an array of 3 values, an object.
std::string describeJson(const Json& j);

// Quoted and shortened for messages.
std::string inQuotes(std::string_view text);

// A document and the faults found in it, each at a JSON pointer: the state of a small settings
// reader, which adds what it reads beside these.
struct DocumentReader {
  JsonDocument doc;
  std::vector<SceneError> errors;

  void fail(const std::string& pointer, std::string field, std::string message) {
    SceneError e;
    e.file = doc.file;
    e.field = std::move(field);
    e.message = std::move(message);
    e.pointer = pointer;
    errors.push_back(std::move(e));
  }
};

// A small settings document read like a scene file: parses `doc`, lets `read` collect its faults
// into `errors`, then locates them. False with every fault as text in `error`.
template <class Read>
bool readLocatedDocument(JsonDocument& doc, std::vector<SceneError>& errors, std::string& error, Read read) {
  SceneError syntax;
  if (!parseJsonDocument(doc, syntax)) {
    error = syntax.text();
    return false;
  }
  read();
  if (errors.empty()) return true;
  locateErrors(doc.text, errors);
  error = errorLines(errors);
  return false;
}

}  // namespace tall
