/*
 * Turns command-line arguments into checked values, moving one cursor forward through a borrowed
 * argument list. The caller takes an option, then passes its name to sessionOption or to one of
 * the readers, which consume the argument after it. The number readers build on value, so a
 * missing argument and a malformed one both come back as false with a one-line error. An option
 * that sessionOption doesn't know gives NotMine and consumes nothing, so the caller can go on to
 * try its own.
 */
#include "host/option_reader.h"

#include "platform/analytics/analytics.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tall {

namespace {

// strtod reports a range error through errno, so errno is cleared first. The end pointer must
// reach the terminator, which rejects "1.5x", and isfinite turns away "inf" and "nan", which
// strtod accepts.
bool parseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

// Base 10 is fixed: "010" reads as 10, and "0x10" fails at the x. `out` is written only on
// success.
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

bool OptionReader::value(const std::string& option, std::string& out, std::string& error) {
  // An argument that starts with "--" counts as a missing value and stays unread: in "--scene
  // --bot", --scene fails and the cursor stays on --bot. A single dash passes, so "-5" reaches the
  // number readers.
  if (done() || (*args_)[next_].rfind("--", 0) == 0) {
    error = option + " needs a value";
    return false;
  }
  out = take();
  return true;
}

bool OptionReader::number(const std::string& option, double min, double max, const char* expects, double& out,
                          std::string& error, bool aboveMin) {
  std::string v;
  if (!value(option, v, error)) return false;
  // `out` may already hold the rejected number on failure, since parseDouble stores it before the
  // range test.
  if (!parseDouble(v, out) || out < min || out > max || (aboveMin && out == min)) {
    error = option + " expects " + expects + ", found '" + v + "'";
    return false;
  }
  return true;
}

bool OptionReader::wholeNumber(const std::string& option, int64_t min, int64_t max, const char* expects,
                               int64_t& out, std::string& error) {
  std::string v;
  if (!value(option, v, error)) return false;
  if (!parseInteger(v, out) || out < min || out > max) {
    error = option + " expects " + expects + ", found '" + v + "'";
    return false;
  }
  return true;
}

OptionResult OptionReader::sessionOption(const std::string& a, SessionOptions& o, std::string& error) {
  auto result = [](bool ok) { return ok ? OptionResult::Taken : OptionResult::Failed; };
  if (a == "--trace") {
    o.trace = true;
    return OptionResult::Taken;
  }
  if (a == "--play") {
    o.pressPlay = true;
    return OptionResult::Taken;
  }
  if (a == "--bot") {
    o.bot = true;
    return OptionResult::Taken;
  }
  if (a == "--human") {
    o.bot = true;
    o.humanPace = true;
    return OptionResult::Taken;
  }
  if (a == "--assets") return result(value(a, o.assetsDir, error));
  if (a == "--scene") return result(value(a, o.scene, error));
  if (a == "--sample") return result(value(a, o.sample, error));
  if (a == "--input") return result(value(a, o.inputScript, error));
  if (a == "--settings") return result(value(a, o.settingsFile, error));
  if (a == "--audio-out") return result(value(a, o.audioOut, error));
  if (a == "--analytics-url") {
    std::string url;
    if (!value(a, url, error)) return OptionResult::Failed;
    std::string why;
    // An empty address skips the check but is still stored, which leaves analyticsUrl set, unlike
    // the unset state that defers to the settings file.
    if (!url.empty() && !parseCollectorUrl(url, why)) {
      error = a + ": " + why;
      return OptionResult::Failed;
    }
    o.analyticsUrl = url;
    return OptionResult::Taken;
  }
  if (a == "--seed") {
    int64_t n = 0;
    // The minimum of 0 keeps the cast to uint64_t below from wrapping a negative number.
    if (!wholeNumber(a, 0, std::numeric_limits<int64_t>::max(), "a whole number >= 0", n, error)) {
      return OptionResult::Failed;
    }
    o.seed = static_cast<uint64_t>(n);
    return OptionResult::Taken;
  }
  return OptionResult::NotMine;
}

}  // namespace tall
