/*
 * Turns the words after play into a PlayOptions, or into nothing plus a message in error. The
 * reader's shared session options are tried first, and the words it doesn't take are matched here.
 * Parsing stops at the first fault, and the rule that joins two options is checked once the words
 * are used up.
 */
#include "play_options.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tall {

namespace {
// Larger than any screen, small enough that width * height * 4 bytes of pixels stays sane.
constexpr int64_t kMaxWindowSide = 16384;
}  // namespace

std::optional<SafeInsets> parseSafeArea(const std::string& option, const std::string& text, std::string& error) {
  std::vector<float> values;
  bool ok = true;
  size_t start = 0;
  // Cuts at each comma and stops at the first bad part. An empty part leaves end null and so
  // fails: 10,,5,5 stops at its second part, and a trailing comma fails as well.
  while (ok) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    const double v = part.empty() ? -1.0 : std::strtod(part.c_str(), &end);
    // The whole part must be a number: 12px fails because strtod stops at the p.
    ok = end && *end == '\0' && std::isfinite(v) && v >= 0.0 && v <= double(kMaxWindowSide);
    values.push_back(static_cast<float>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The count is checked here, so 1,2,3 fails although its parts are good.
  if (!ok || values.size() != 4) {
    error = option + " expects TOP,RIGHT,BOTTOM,LEFT in pixels (four numbers from 0 to 16384), found '" + text + "'";
    return std::nullopt;
  }
  SafeInsets s;
  s.top = values[0];
  s.right = values[1];
  s.bottom = values[2];
  s.left = values[3];
  return s;
}

std::optional<PlayOptions> parsePlayOptions(const std::vector<std::string>& args, std::string& error) {
  PlayOptions o;
  OptionReader r(args);
  while (!r.done()) {
    const std::string& a = r.take();
    const OptionResult shared = r.sessionOption(a, o.session, error);
    if (shared == OptionResult::Failed) return std::nullopt;
    if (shared == OptionResult::Taken) continue;
    int64_t n = 0;
    if (a == "--width" || a == "--height") {
      if (!r.wholeNumber(a, 1, kMaxWindowSide, "a size in pixels from 1 to 16384", n, error)) return std::nullopt;
      (a == "--width" ? o.width : o.height) = static_cast<int>(n);
    } else if (a == "--screenshot") {
      if (!r.value(a, o.screenshot, error)) return std::nullopt;
    } else if (a == "--frames") {
      if (!r.wholeNumber(a, 1, std::numeric_limits<int64_t>::max(), "a whole number >= 1", n, error)) {
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--dt") {
      double dt = 0.0;
      if (!r.number(a, 0.0, 1.0, "a frame time in seconds, above 0 and at most 1", dt, error, true)) {
        return std::nullopt;
      }
      o.dt = dt;
    } else if (a == "--frame-times") {
      if (!r.value(a, o.frameTimes, error)) return std::nullopt;
    } else if (a == "--safe-area") {
      std::string v;
      if (!r.value(a, v, error)) return std::nullopt;
      const std::optional<SafeInsets> insets = parseSafeArea(a, v, error);
      if (!insets) return std::nullopt;
      o.safeArea = *insets;
    } else if (a == "--probe-head") {
      o.probeHead = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else {
      error = "unknown option '" + a + "' (see tallorder --help)";
      return std::nullopt;
    }
  }
  // Checked after the loop so that --frames may come before or after --screenshot.
  if (!o.screenshot.empty() && !o.frames) {
    error = "--screenshot needs --frames N (the frame to capture)";
    return std::nullopt;
  }
  return o;
}

}  // namespace tall
