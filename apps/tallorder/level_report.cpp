/*
 * Plays levels one after another in a shared session and sums them up in a Markdown table. For
 * each level a watcher listens to the event hub and writes into the level's record; the result
 * text there also tells the frame loop when to stop. The watcher is in place before the scene
 * loads, and the objects are counted before the first frame, while the fruit is still uneaten. One
 * refused scene ends the whole report with code 2 and no table.
 */
#include "level_report.h"

#include "flow/end_level_area.h"
#include "flow/event_manager.h"
#include "flow/hub_handlers.h"
#include "host/game_session.h"
#include "platform/random/random.h"

#include <cmath>
#include <cstdio>

namespace tall {

namespace {

// The build list: the logo and loading scenes, then the levels.
constexpr int kFirstLevel = 2;

// The hub's word on the level being played.
struct LevelWatch {
  // One list serves both subscribing and unsubscribing, so a handler added here is also removed
  // when the watch goes.
  static void declareHandlers(HubHandlers<LevelWatch>& h) {
    h.on(EventManager::StartGame, &LevelWatch::Started)
        .on(EventManager::OnPassFinishLine, &LevelWatch::Finished)
        .on(EventManager::OnHeadHit, &LevelWatch::HeadHit)
        .on(EventManager::OnFruitEaten, &LevelWatch::FruitEaten)
        .on(EventManager::OnWin, &LevelWatch::Won)
        .on(EventManager::OnLose, &LevelWatch::Lost);
  }
  explicit LevelWatch(Engine& engine, LevelRecord& record) : engine_(&engine), record_(&record) {
    hubHandlersOf<LevelWatch>().apply(*this, true);
  }
  ~LevelWatch() { hubHandlersOf<LevelWatch>().apply(*this, false); }
  // A copy would run the unsubscribing destructor without having subscribed.
  LevelWatch(const LevelWatch&) = delete;
  LevelWatch& operator=(const LevelWatch&) = delete;

  bool over() const { return record_->result != "playing"; }

  void Started() {
    // A repeated StartGame keeps the first start time.
    if (!started_) startTime_ = engine_->clock.time();
    started_ = true;
  }
  void Finished() {
    // The negative initial value marks a run not yet timed, so the first crossing counts.
    if (started_ && record_->runSeconds < 0.0f) record_->runSeconds = engine_->clock.time() - startTime_;
  }
  void HeadHit(int damage) {
    if (!over()) record_->heartsLost += damage;
  }
  void FruitEaten() {
    if (!over()) ++record_->fruitEaten;
  }
  void Won() { end("won"); }
  void Lost() { end("lost"); }

 private:
  void end(const char* result) {
    // The first result stands: a loss after a win changes nothing. The wall count is read at this
    // moment, so it stays 0 when time runs out.
    if (over()) return;
    record_->result = result;
    if (const EndLevelArea* area = EndLevelArea::Instance.get()) record_->wallsPassed = area->SuccessCount();
  }

  Engine* engine_;
  LevelRecord* record_;
  bool started_ = false;
  float startTime_ = 0.0f;
};

std::string seconds(float s) {
  if (s < 0.0f) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(s));
  return buf;
}

}  // namespace

LevelRecord playLevel(GameSession& session, int buildIndex, float dt, float limitSeconds, uint64_t seed) {
  Engine& engine = session.engine();
  // Each level as a run started at it plays it, whatever the levels before drew.
  seedRandom(seed);
  engine.tweens.setSeed(seed);
  LevelRecord record;
  record.buildIndex = buildIndex;
  record.scene = engine.scenes.sceneName(buildIndex);
  LevelWatch watch(engine, record);
  if (!engine.scenes.loadNow(buildIndex)) {
    record.result = "refused";
    return record;
  }
  record.census = takeCensus(engine.scenes.world());
  // Rounds up, so a part frame still gets played: 1 s at 0.3 s a frame is 4 frames. dt must be
  // above 0.
  const int frames = static_cast<int>(std::ceil(limitSeconds / dt));
  for (int i = 0; i < frames && !watch.over(); ++i) session.runFrame(dt);
  return record;
}

std::string reportTable(const std::vector<LevelRecord>& records) {
  std::string out =
      "| Level | Scene | Run (s) | Objects | Result | Hearts lost | Fruit eaten | Walls passed |\n"
      "|---:|---|---:|---|---|---:|---:|---:|\n";
  int place = 1;
  // The place is the position in records, not buildIndex, so a single named scene gets 1.
  for (const LevelRecord& r : records) {
    out += "| " + std::to_string(place++) + " | " + r.scene + " | " + seconds(r.runSeconds) + " | " +
           r.census.summary() + " | " + r.result + " | " + std::to_string(r.heartsLost) + " | " +
           std::to_string(r.fruitEaten) + " / " + std::to_string(r.census[ObjectKind::Fruit]) + " | " +
           std::to_string(r.wallsPassed) + " / " + std::to_string(r.census[ObjectKind::Wall]) + " |\n";
  }
  return out;
}

int runReport(GameSession& session, const std::string& scene, float dt, uint64_t seed, std::FILE* out) {
  const SceneManager& scenes = session.engine().scenes;
  std::vector<int> levels;
  if (!scene.empty()) {
    const int index = resolveScene(scenes, scene);
    if (index < 0) {
      std::fprintf(stderr, "tallorder sim: the build list has no scene '%s'\n", scene.c_str());
      return 2;
    }
    levels.push_back(index);
  } else {
    // With five scenes in the list this takes 2, 3 and 4.
    for (int i = kFirstLevel; i < scenes.sceneCount(); ++i) levels.push_back(i);
  }
  // Far longer than any level runs, walls and dance included.
  constexpr float kLimit = 240.0f;
  std::vector<LevelRecord> records;
  for (int index : levels) {
    // The same seed goes to each level, so its random draws don't depend on which levels ran
    // before.
    records.push_back(playLevel(session, index, dt, kLimit, seed));
    if (records.back().result == "refused") {
      std::fprintf(stderr, "tallorder sim: scene '%s' (%s) was refused\n", records.back().scene.c_str(),
                   scenes.scenePath(index).c_str());
      return 2;
    }
  }
  std::fputs(reportTable(records).c_str(), out);
  return 0;
}

}  // namespace tall
