#include "sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tall {

namespace {

bool parseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool parseInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--trace") {
      o.trace = true;
    } else if (a == "--assets") {
      if (!value(o.assetsDir)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--input") {
      if (!value(o.inputScript)) return std::nullopt;
    } else if (a == "--settings") {
      if (!value(o.settingsFile)) return std::nullopt;
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      double s = 0;
      if (!parseDouble(v, s) || s < 0) {
        error = "--seconds expects a number of seconds >= 0, found '" + v + "'";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      int64_t n = 0;
      if (!parseInteger(v, n) || n < 0) {
        error = "--frames expects a whole number >= 0, found '" + v + "'";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--dt") {
      if (!value(v)) return std::nullopt;
      double dt = 0;
      if (!parseDouble(v, dt) || dt <= 0 || dt > 1) {
        error = "--dt expects a frame time in seconds, above 0 and at most 1, found '" + v + "'";
        return std::nullopt;
      }
      o.dt = dt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      int64_t n = 0;
      if (!parseInteger(v, n) || n < 0) {
        error = "--seed expects a whole number >= 0, found '" + v + "'";
        return std::nullopt;
      }
      o.seed = static_cast<uint64_t>(n);
    } else {
      error = "unknown option '" + a + "' (see tallorder --help)";
      return std::nullopt;
    }
  }
  if (o.seconds && o.frames) {
    error = "--seconds and --frames exclude each other";
    return std::nullopt;
  }
  return o;
}

}  // namespace tall
