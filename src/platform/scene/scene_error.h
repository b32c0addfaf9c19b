// Level data faults as the loaders report them: the file, the place in it, the object path,
// the component and field, and what was expected against what was found.
#pragma once

#include <string>
#include <vector>

namespace tall {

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

}  // namespace tall
