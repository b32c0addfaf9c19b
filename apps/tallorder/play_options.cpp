#include "play_options.h"

#include <limits>

namespace tall {

namespace {
// Larger than any screen, small enough that width * height * 4 bytes of pixels stays sane.
constexpr int64_t kMaxWindowSide = 16384;
}  // namespace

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
    } else if (a == "--probe-head") {
      o.probeHead = true;
    } else if (a == "--watch") {
      o.watch = true;
    } else {
      error = "unknown option '" + a + "' (see tallorder --help)";
      return std::nullopt;
    }
  }
  if (!o.screenshot.empty() && !o.frames) {
    error = "--screenshot needs --frames N (the frame to capture)";
    return std::nullopt;
  }
  return o;
}

}  // namespace tall
