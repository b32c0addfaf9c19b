/*
 * Builds one record per started level from hub events and a look at the enemies after each frame.
 * Started appends a record marked "playing"; the other handlers and afterFrame change only the
 * last record, and only while it is still marked so. Whatever arrives before the first start or
 * after a win or loss is therefore dropped.
 */
#include "host/level_tally.h"

#include "enemies/enemy_controller.h"
#include "flow/event_manager.h"
#include "flow/game_state.h"
#include "level/bee_hive.h"
#include "platform/engine/engine.h"

namespace tall {

void LevelTally::declareHandlers(HubHandlers<LevelTally>& h) {
  h.on(EventManager::StartGame, &LevelTally::Started)
      .on(EventManager::OnWin, &LevelTally::Won)
      .on(EventManager::OnLose, &LevelTally::Lost)
      .on(EventManager::OnHeadHit, &LevelTally::HeadHit)
      .on(EventManager::OnFruitEaten, &LevelTally::FruitEaten);
}

// The destructor goes through the same table with false, so a handler added to declareHandlers is
// both subscribed and released.
LevelTally::LevelTally(Engine& engine) : engine_(&engine) { hubHandlersOf<LevelTally>().apply(*this, true); }

LevelTally::~LevelTally() { hubHandlersOf<LevelTally>().apply(*this, false); }

// The pointer leads into levels_, so it must not be kept across a Started, whose push_back may
// move the records.
LevelTally::Level* LevelTally::current() {
  if (levels_.empty() || levels_.back().result != "playing") return nullptr;
  return &levels_.back();
}

void LevelTally::Started() {
  lionsSeen_.clear();
  lionsHolding_.clear();
  Level level;
  level.scene = engine_->scenes.activeSceneName();
  levels_.push_back(level);
}

// The first result stands, as current() is null afterwards. Walls are read only here, so a level
// still going reports 0.
void LevelTally::end(const char* result) {
  Level* level = current();
  if (!level) return;
  level->result = result;
  const nlohmann::json state = dumpGameState(*engine_);
  if (state.contains("wallsPassed")) level->wallsPassed = state["wallsPassed"].get<int>();
}

void LevelTally::Won() { end("won"); }
void LevelTally::Lost() { end("lost"); }

void LevelTally::HeadHit(int damage) {
  Level* level = current();
  if (!level) return;
  level->heartsLost += damage;
  // A hive marks itself stung before it takes its heart, so the count includes this hit.
  int stung = 0;
  // Counted afresh over the hives and assigned, not added, so a later hit does not count an
  // earlier sting twice.
  for (const Transform* root : engine_->world.roots()) {
    for (const BeeHive* hive : root->object().getComponentsInChildren<BeeHive>(true)) stung += hive->BStung() ? 1 : 0;
  }
  level->stingsTaken = stung;
}

void LevelTally::FruitEaten() {
  if (Level* level = current()) ++level->fruitEaten;
}

void LevelTally::afterFrame() {
  Level* level = current();
  if (!level) return;
  for (const EnemyController* lion : engine_->world.findAllActive<EnemyController>()) {
    // insert reports true only for an address not yet in the set, so a lion counts once however
    // many frames it is seen.
    if (lionsSeen_.insert(lion).second) ++level->lionsMet;
    if (lion->bIsAttacking && lionsHolding_.insert(lion).second) ++level->lionsAttached;
  }
}

nlohmann::json LevelTally::toJson() const {
  nlohmann::json out = nlohmann::json::array();
  for (const Level& l : levels_) {
    out.push_back({{"scene", l.scene},
                   {"result", l.result},
                   {"heartsLost", l.heartsLost},
                   {"wallsPassed", l.wallsPassed},
                   {"fruitEaten", l.fruitEaten},
                   {"lionsMet", l.lionsMet},
                   {"lionsAttached", l.lionsAttached},
                   {"stingsTaken", l.stingsTaken}});
  }
  return out;
}

}  // namespace tall
