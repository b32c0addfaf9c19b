#include "rules_list.h"

namespace tall {

namespace {

// One line per kind of thing in a level.
constexpr Rule kRules[] = {
    {"keep head and neck clear of obstacles", avoidObstacles},
};

}  // namespace

std::span<const Rule> autopilotRules() { return kRules; }

}  // namespace tall
