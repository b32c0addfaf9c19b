/*
 * Turns the argument list into a SimOptions in one pass, then checks the options against each
 * other. Each argument is offered first to the reader's shared session options, and only what they
 * do not claim is compared with the simulator's own names. The checks on combinations wait for the
 * end of the loop, so the order of the arguments does not matter. The first mistake found ends the
 * parse with an empty result.
 */
#include "sim_options.h"

#include <limits>

namespace tall {

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  OptionReader r(args);
  while (!r.done()) {
    const std::string& a = r.take();
    const OptionResult shared = r.sessionOption(a, o.session, error);
    if (shared == OptionResult::Failed) return std::nullopt;
    if (shared == OptionResult::Taken) continue;
    if (a == "--seconds") {
      double s = 0;
      if (!r.number(a, 0.0, std::numeric_limits<double>::max(), "a number of seconds >= 0", s, error)) {
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--frames") {
      int64_t n = 0;
      if (!r.wholeNumber(a, 0, std::numeric_limits<int64_t>::max(), "a whole number >= 0", n, error)) {
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--dt") {
      // Zero has to stay out because runSim divides the run's seconds by dt: its default 10 s at
      // 1/60 come to 600 frames.
      if (!r.number(a, 0.0, 1.0, "a frame time in seconds, above 0 and at most 1", o.dt, error, true)) {
        return std::nullopt;
      }
    } else if (a == "--report") {
      o.report = true;
    } else if (a == "--soak" || a == "--soak-frames") {
      int64_t n = 0;
      // The upper bound fits an int, so the narrowing cast below loses nothing. The lower bound of
      // 1 lets soakLoads > 0 mean that --soak was given.
      if (!r.wholeNumber(a, 1, 1000000, "a whole number from 1 to 1000000", n, error)) return std::nullopt;
      (a == "--soak" ? o.soakLoads : o.soakFrames) = static_cast<int>(n);
    } else {
      error = "unknown option '" + a + "' (see tallorder --help)";
      return std::nullopt;
    }
  }
  // Both are optionals, so this tests whether they were given, not their values: --seconds 0
  // --frames 0 is refused too.
  if (o.seconds && o.frames) {
    error = "--seconds and --frames exclude each other";
    return std::nullopt;
  }
  if (o.soakLoads > 0 && (o.seconds || o.frames)) {
    error = "--soak runs until its level loads are done; it takes no --seconds or --frames";
    return std::nullopt;
  }
  if (o.report && (o.seconds || o.frames || o.soakLoads > 0 || o.session.trace)) {
    error = "--report plays each level to its end and prints a table; it takes no --seconds, --frames, --soak or --trace";
    return std::nullopt;
  }
  if (o.report && !o.session.bot && !o.session.pressPlay) {
    error = "--report needs someone at the controls: --bot, --human, or --play (an idle player)";
    return std::nullopt;
  }
  return o;
}

}  // namespace tall
