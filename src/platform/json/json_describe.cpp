/*
 * Supplies the wording and escaping that fault messages are built from. Values and text come out
 * short enough for one line, keys become pointer tokens, and a mistyped name is matched against
 * the known ones by edit distance.
 */
#include "platform/json/json.h"

#include <algorithm>

namespace tall {

namespace {

// Levenshtein distance in a single row: before each update, row[j] still holds the previous
// letter's result and `diagonal` the one before it. "layr" against "layer" gives 1.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string didYouMean(std::string_view name, const std::vector<std::string>& names) {
  std::string best;
  // One past the largest accepted distance, as the test below is strict: 5 letters allow 2 edits,
  // 12 allow 4. On a tie the earlier name stays.
  size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
  for (const auto& n : names) {
    size_t d = editDistance(name, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  }
  return best.empty() ? "" : " (did you mean " + best + "?)";
}

std::string jsonQuoted(std::string_view text) {
  // replace: a stray byte that is not UTF-8 must not turn an error message into a throw.
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string pointerToken(std::string_view key) {
  if (key.find_first_of("~/") == std::string_view::npos) return std::string(key);
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    // One pass, so the '~' of an escape is never escaped again: "a/b~" becomes "a~1b~0".
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string inQuotes(std::string_view text) {
  constexpr size_t kLongest = 60;
  std::string s = "\"";
  if (text.size() > kLongest) {
    s += text.substr(0, kLongest);
    s += "...";
  } else {
    s += text;
  }
  return s + "\"";
}

std::string describeJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return inQuotes(j.get_ref<const std::string&>());
    case Json::value_t::array:
      return j.empty() ? "an empty array" : "an array of " + std::to_string(j.size()) + (j.size() == 1 ? " value" : " values");
    case Json::value_t::object:
      return "an object";
    case Json::value_t::discarded:
      return "nothing";
    // Numbers land here and print as JSON writes them.
    default:
      return j.dump();
  }
}

}  // namespace tall
