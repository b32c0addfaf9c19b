#include "soak.h"

#include "flow/event_manager.h"
#include "flow/scene_system.h"
#include "host/game_session.h"
#include "host/trace_writer.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace tall {

namespace {

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return -1;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

Json handlerCounts() {
  Json counts = Json::object();
  auto add = [&](const auto& event) { counts[event.name()] = event.subscriberCount(); };
  add(EventManager::OnSceneStart);
  add(EventManager::StartGame);
  add(EventManager::OnWin);
  add(EventManager::OnLose);
  add(EventManager::OnSceneEnd);
  add(EventManager::NotifyUI);
  add(EventManager::OnHeadHit);
  add(EventManager::OnDance);
  add(EventManager::OnPassFinishLine);
  add(EventManager::OnHeadRestrict);
  add(EventManager::OnFruitEaten);
  return counts;
}

}  // namespace

int runSoak(GameSession& session, const SoakOptions& o) {
  Engine& engine = session.engine();
  // A line per load is the soak's output; of the game's own log only the errors are worth a look.
  const bool wasLogging = logToStderr();
  setLogToStderr(false);
  const int errorsToStderr = addLogListener([](std::string_view line) {
    if (line.rfind("error: ", 0) == 0) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  int loads = 0;
  int faults = 0;
  // What each level held at its first load: every later load must hold the same.
  std::map<int, std::pair<size_t, Json>> first;
  const int listener = engine.scenes.addSceneLoadedListener([&](int index, const std::string& name) {
    if (index < 2) return;  // the logo and loading scenes play once
    ++loads;
    const size_t objects = engine.world.objectCount();
    Json handlers = handlerCounts();
    const std::string line = TraceWriter::toLine({{"type", TraceWriter::jsonText("soak")},
                                                  {"load", std::to_string(loads)},
                                                  {"index", std::to_string(index)},
                                                  {"scene", TraceWriter::jsonText(name)},
                                                  {"objects", std::to_string(objects)},
                                                  {"handlers", TraceWriter::jsonText(handlers)},
                                                  {"rssKb", std::to_string(residentKb())}});
    std::fwrite(line.data(), 1, line.size(), stdout);
    auto [it, isFirst] = first.emplace(index, std::make_pair(objects, handlers));
    if (!isFirst && (it->second.first != objects || it->second.second != handlers)) {
      ++faults;
      std::fprintf(stderr, "tallorder sim: soak: load %d of %s holds %zu objects and handlers %s; its first load held %zu and %s\n",
                   loads, name.c_str(), objects, handlers.dump().c_str(), it->second.first,
                   it->second.second.dump().c_str());
    }
  });

  // Each level plays its frames, then is left as Next Level leaves it, every other time as Try
  // Again does, so that both ways out and every level of the cycle come round.
  int levelFrames = 0;
  int exitCode = 0;
  const int64_t maxFrames = static_cast<int64_t>(o.loads + 1) * (o.framesPerLevel + 600);
  for (int64_t frame = 0; loads < o.loads && frame < maxFrames; ++frame) {
    session.runFrame(static_cast<float>(o.dt));
    if (!engine.scenes.refusals().empty()) {
      std::fprintf(stderr, "tallorder sim: %s\n", engine.scenes.refusals().front().c_str());
      exitCode = 2;
      break;
    }
    if (engine.scenes.activeSceneIndex() < 2) continue;
    if (++levelFrames < o.framesPerLevel) continue;
    levelFrames = 0;
    if (SceneSystem* scenes = SceneSystem::instance.get()) {
      if (loads % 2 == 1) {
        scenes->NextLevel();
      } else {
        scenes->RestartLevel();
      }
    }
  }
  engine.scenes.removeSceneLoadedListener(listener);
  removeLogListener(errorsToStderr);
  setLogToStderr(wasLogging);
  std::fflush(stdout);
  if (exitCode == 0 && loads < o.loads) {
    std::fprintf(stderr, "tallorder sim: soak: only %d of %d level loads came round\n", loads, o.loads);
    exitCode = 1;
  }
  if (exitCode == 0 && faults > 0) exitCode = 1;
  session.finish();
  return exitCode;
}

}  // namespace tall
