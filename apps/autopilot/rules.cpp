#include "rules_list.h"

namespace tall {

namespace {

// One line per kind of thing in a level.
constexpr Rule kRules[] = {
    {"keep head and neck clear of obstacles", avoidObstacles},
    {"keep the head inside corridors", stayInCorridors},
    {"line the head up with the next wall's gap", threadGaps},
    {"keep the head clear of bee hives, hanging, carried or falling", avoidHives},
    {"steer the head into the next fruit it can reach", seekFruit},
};

}  // namespace

std::span<const Rule> autopilotRules() { return kRules; }

}  // namespace tall
