#include "level/level_components.h"

#include "level/tree_branch.h"

namespace tall {

void registerLevelComponents(ComponentRegistry& registry) { registry.add<TreeBranch>(); }

}  // namespace tall
