// The rules' functions, each defined in its own rule_*.cpp; rules.cpp puts them in the table.
#pragma once

#include "rules.h"

namespace tall {

void avoidObstacles(const Sight& sight, Plan& plan);
void stayInCorridors(const Sight& sight, Plan& plan);
void threadGaps(const Sight& sight, Plan& plan);
void avoidHives(const Sight& sight, Plan& plan);
void seekFruit(const Sight& sight, Plan& plan);

}  // namespace tall
