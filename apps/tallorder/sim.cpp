#include "sim.h"

#include "flow/scene_system.h"
#include "game/samples.h"
#include "host/game_session.h"
#include "level_report.h"
#include "sim_options.h"
#include "soak.h"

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
  if (o.session.sample == "list") {
    std::fputs(sampleList().c_str(), stdout);
    return 0;
  }

  std::unique_ptr<GameSession> session = GameSession::open(o.session, kDefaultScreenSize, error);
  if (!session) return fail(error);
  if (o.soakLoads > 0) return runSoak(*session, SoakOptions{o.soakLoads, o.soakFrames, o.dt});
  if (o.report) return runReport(*session, o.session.scene, static_cast<float>(o.dt), o.session.seed, stdout);

  const SceneManager& scenes = session->engine().scenes;
  const int64_t frames = o.frames ? *o.frames : static_cast<int64_t>(std::llround((o.seconds ? *o.seconds : 10.0) / o.dt));
  for (int64_t i = 0; i < frames; ++i) {
    session->runFrame(static_cast<float>(o.dt));
    // A level of the build that cannot be loaded is the content's fault: a check stops there.
    if (!scenes.refusals().empty()) {
      session->finish();
      return fail(scenes.refusals().front());
    }
    // So is a build list without a level, which the loading scene says on screen.
    if (const SceneSystem* flow = SceneSystem::instance.get(); flow && !flow->LoadFault().empty()) {
      session->finish();
      return fail(session->engine().config().assetsRoot + "/" + flow->LoadFault());
    }
  }

  session->finish();
  return 0;
}

}  // namespace tall
