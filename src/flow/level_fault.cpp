/*
 * Turns a fault into one log line and hands a copy to each live FaultCapture. Captures enter a
 * shared list when constructed and leave it when destroyed, so they see only the faults reported
 * in between.
 */
#include "flow/level_fault.h"

#include "platform/core/component.h"
#include "platform/core/transform.h"
#include "platform/log/log.h"

#include <algorithm>

namespace tall {

namespace {

std::vector<FaultCapture*>& captures() {
  static std::vector<FaultCapture*> list;
  return list;
}

}  // namespace

// Path "Giraffe", component "Player", field "head" and message "not set" give "Giraffe
// Player.head: not set"; an empty field drops the ".head".
std::string faultText(const LevelFault& fault) {
  std::string line = fault.path + " " + fault.component;
  if (!fault.field.empty()) line += "." + fault.field;
  return line + ": " + fault.message;
}

void reportFault(const Component& where, std::string_view field, std::string_view message) {
  LevelFault fault{where.transform().path(), where.typeName(), std::string(field), std::string(message)};
  logError(faultText(fault));
  for (FaultCapture* c : captures()) c->faults_.push_back(fault);
}

bool faultIf(bool fault, const Component& where, std::string_view field, std::string_view message) {
  if (fault) reportFault(where, field, message);
  return fault;
}

FaultCapture::FaultCapture() { captures().push_back(this); }

// Removes this capture wherever it stands in the list, so captures may end in any order.
FaultCapture::~FaultCapture() { std::erase(captures(), this); }

int FaultCapture::count(std::string_view component, std::string_view field) const {
  return static_cast<int>(std::count_if(faults_.begin(), faults_.end(), [&](const LevelFault& f) {
    return f.component == component && f.field == field;
  }));
}

std::vector<LevelFault> FaultCapture::of(std::string_view component, std::string_view field) const {
  std::vector<LevelFault> out;
  for (const LevelFault& f : faults_) {
    if (f.component == component && f.field == field) out.push_back(f);
  }
  return out;
}

// The pointer leads into faults_: clear(), a later report that grows the vector, or the capture's
// end leaves it dangling. Use of() for copies.
const LevelFault* FaultCapture::find(std::string_view component, std::string_view field) const {
  for (const LevelFault& f : faults_) {
    if (f.component == component && f.field == field) return &f;
  }
  return nullptr;
}

}  // namespace tall
