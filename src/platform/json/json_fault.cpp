/*
 * Turns faults into readable lines, leaving out unknown parts together with their separators.
 */
#include "platform/json/json.h"

namespace tall {

std::string SceneError::text() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
  s += ": ";
  // Either part may be empty, and the dot appears only between two: path "Neck" with field "layer"
  // gives "Neck layer: ".
  std::string member = component.empty() ? field : (field.empty() ? component : component + "." + field);
  std::string where = objectPath;
  if (!member.empty()) where += (where.empty() ? "" : " ") + member;
  if (!where.empty()) s += where + ": ";
  return s + message;
}

std::string errorLines(const std::vector<SceneError>& errors) {
  std::string s;
  for (const SceneError& e : errors) {
    if (!s.empty()) s += '\n';
    s += e.text();
  }
  return s;
}

}  // namespace tall
