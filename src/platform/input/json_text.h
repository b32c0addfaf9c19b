// Reading JSON files with diagnostics people can act on: the file, a line and column for syntax
// errors, and a short description of the value found where another was expected.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tall {

// On failure `error` reads "<path>: <reason>", with line and column for syntax errors.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error);
// "the string \"x\"", "the number 2.5", "an object", "null", ...
std::string describeJsonValue(const nlohmann::json& value);
// `text` as a JSON string literal, quotes and escapes included.
std::string jsonQuoted(std::string_view text);

}  // namespace tall
