/*
 * Reads a JSON file into a value and words what went wrong when that fails. Syntax errors arrive
 * from the parser as a byte offset and are turned into a line and column. The other helpers
 * describe an unexpected value for error messages, quoting strings so that odd characters stay
 * visible.
 */
#include "platform/input/json_text.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tall {

using nlohmann::json;

std::string jsonQuoted(std::string_view text) {
  // replace: a stray byte that is not UTF-8 must not turn an error message into a throw.
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string describeJsonValue(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::string: return "the string " + jsonQuoted(value.get<std::string>());
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array of " + std::to_string(value.size());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    // dump() keeps the number's own form: 2 stays "2" and 2.5 stays "2.5".
    case json::value_t::number_float: return "the number " + value.dump();
    default: return "a value of another kind";
  }
}

bool readJsonFile(const std::string& path, json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened: " + std::error_code(errno, std::generic_category()).message();
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    // A parse that throws never reaches the assignment, so `out` keeps its old value on failure.
    out = json::parse(text);
    return true;
  } catch (const json::parse_error& e) {
    // nlohmann gives the byte it stopped at (1-based); editors want lines and columns.
    size_t stop = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < stop; ++i) {
      column = text[i] == '\n' ? 1 : column + 1;
      if (text[i] == '\n') ++line;
    }
    std::string what = e.what();
    // The library's text carries its own position; it is cut after "column N: ", or kept whole if
    // that is not found.
    size_t at = what.find("column ");
    size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    error = path + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
            (colon == std::string::npos ? what : what.substr(colon + 2));
    return false;
  }
}

}  // namespace tall
