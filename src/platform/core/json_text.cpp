#include "platform/core/json_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tall {

using nlohmann::json;

namespace {

std::string osReason(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

bool readTextFile(const std::string& path, std::string& text, std::string& error, FileReadFailure* failure) {
  FileReadFailure why;
  errno = 0;
  // stdio rather than a stream: the web build leaves iostream out, which saves a tenth of its code.
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    std::string content;
    char chunk[16384];
    size_t got = 0;
    // A folder opens, then refuses to be read: ferror says so.
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    std::fclose(in);
    if (!failed) {
      text = std::move(content);
      return true;
    }
    errno = readErrno;
    why.opened = true;
  }
  why.osReason = osReason(errno);
  error = path + (why.opened ? ": cannot be read: " : ": cannot be opened: ") + why.osReason;
  if (failure) *failure = std::move(why);
  return false;
}

bool readJsonFile(const std::string& path, json& out, std::string& error) {
  std::string text;
  if (!readTextFile(path, text, error)) return false;
  try {
    out = json::parse(text);
    return true;
  } catch (const json::parse_error& e) {
    error = path + ": " + syntaxErrorText(text, e);
    return false;
  }
}

TextPlace lineAndColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPlace place;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      lineStart = i + 1;
    }
  }
  place.column = static_cast<int>(offset - lineStart) + 1;
  return place;
}

std::string syntaxErrorText(std::string_view text, const json::parse_error& e) {
  // nlohmann gives the byte it stopped at (1-based); editors want lines and columns.
  TextPlace place = lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1);
  std::string what = e.what();
  // Keep the library's explanation, drop its "[json.exception...] parse error at ...:" lead.
  size_t at = what.find("column ");
  size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
  std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": " + detail;
}

std::string jsonQuoted(std::string_view text) {
  // replace: a stray byte that is not UTF-8 must not turn an error message into a throw.
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string describeJsonValue(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::string: return "the string " + jsonQuoted(value.get_ref<const std::string&>());
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array of " + std::to_string(value.size());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "the number " + value.dump();
    default: return "a value of another kind";
  }
}

}  // namespace tall
