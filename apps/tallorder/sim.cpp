#include "sim.h"

#include "game_session.h"
#include "sim_options.h"

#include <cmath>
#include <cstdio>

namespace tall {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tallorder sim: %s\n", message.c_str());
  return 2;
}

}  // namespace

int runSim(const std::vector<std::string>& args) {
  std::string error;
  std::optional<SimOptions> parsed = parseSimOptions(args, error);
  if (!parsed) return fail(error);
  const SimOptions& o = *parsed;

  std::unique_ptr<GameSession> session = GameSession::open(o.session, kDefaultScreenSize, error);
  if (!session) return fail(error);

  const int64_t frames = o.frames ? *o.frames : static_cast<int64_t>(std::llround((o.seconds ? *o.seconds : 10.0) / o.dt));
  for (int64_t i = 0; i < frames; ++i) session->runFrame(static_cast<float>(o.dt));

  session->finish();
  return 0;
}

}  // namespace tall
