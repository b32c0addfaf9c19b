// JSON files read with faults people can act on: every loader parses through here, so that a
// fault names the file, the line and column, the element, what was expected and what was found.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tall {

// The one JSON type of the engine and the game (a second instantiation costs the web build).
using Json = nlohmann::json;

// A fault in a content file (scene, template, settings, script): the file, the place in it, the
// object path, the component and field, and what was expected against what was found.
struct SceneError {
  std::string file;
  int line = 0;  // 1-based; 0 when the place is not known
  int column = 0;
  std::string objectPath;  // "Giraffe/Neck/Head"; empty for the file as a whole
  std::string component;   // the component's type name, when the fault is in one
  std::string field;       // a field ("lanes[2]") or an object key ("layer")
  std::string message;     // "expected a number, found \"fast\""
  std::string pointer;     // JSON pointer of the offending value, used to find line and column

  // "<file>:<line>:<col>: <object path> <Component>.<field>: <message>"
  std::string text() const;
};

// One error per line.
std::string errorLines(const std::vector<SceneError>& errors);

// A file reports at most this many errors; one more line says that the rest were dropped.
inline constexpr size_t kMaxSceneErrors = 20;

// Why a whole-file read failed, for callers that word the failure their own way.
struct FileReadFailure {
  bool opened = false;   // false: the file could not be opened; true: it opened but reading failed
  std::string osReason;  // the OS's words, e.g. "No such file or directory"
};

// Reads all of `path` into `text`. On failure `error` reads "<path>: cannot be opened: <OS reason>"
// or "<path>: cannot be read: <OS reason>", and `failure`, when given, gets the parts.
bool readTextFile(const std::string& path, std::string& text, std::string& error,
                  FileReadFailure* failure = nullptr);

// Reads the whole file; on failure `reason` is "cannot open the file" or "cannot read the file",
// and the caller names the file.
bool readAssetText(const std::string& path, std::string& text, std::string& reason);

struct JsonDocument {
  std::string file;
  std::string text;
  Json root;
};

// Parses `doc.text`. A syntax error, or a number too large for its type, fills `error` (file,
// line, column, message) and returns false; nothing throws.
bool parseJsonDocument(JsonDocument& doc, SceneError& error);

// Reads `path` into `doc` and parses it. On failure `error` is readTextFile's, or
// "<path>:L:C: JSON syntax error ..." for text that is not JSON.
bool readJsonDocument(const std::string& path, JsonDocument& doc, std::string& error);

// Fills in line and column of each error from its pointer: the value it names in `text`, or, when
// there is none (a key that is missing), the nearest value that holds it.
void locateErrors(std::string_view text, std::vector<SceneError>& errors);

struct TextPlace {
  int line = 1;    // 1-based
  int column = 1;  // 1-based, in bytes
};

// The place of byte `offset`; an offset past the end is the place just after the last byte.
TextPlace lineAndColumn(std::string_view text, size_t offset);

// Where the value at `pointer` (or, when absent, the nearest value holding it) starts in `text`,
// which must be valid JSON. False for text that holds no value at all.
bool placeOfPointer(std::string_view text, const std::string& pointer, TextPlace& place);

// A JSON pointer token with '~' and '/' escaped.
std::string pointerToken(std::string_view key);

// How a value reads in "found ..." messages: null, true, 2.5, "text", an array of 3 values, an object.
std::string describeJson(const Json& j);

// Quoted and shortened for messages.
std::string inQuotes(std::string_view text);

// `text` as a JSON string literal, quotes and escapes included.
std::string jsonQuoted(std::string_view text);

// " (did you mean X?)" when one of `names` is a likely typo of `name`, else "".
std::string didYouMean(std::string_view name, const std::vector<std::string>& names);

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
