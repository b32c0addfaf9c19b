// Reading scene and template documents into a plan: object descriptions, transforms, components and
// their fields, template instances with overrides. References are queued for resolveReferences.
#pragma once

#include "platform/scene/load_context.h"

#include <string>

namespace tall::detail {

// {"name": ..., "objects": [...]}; a scene without a name takes `defaultName`.
void parseSceneDocument(const Json& doc, LoadContext& ctx, const std::string& defaultName);
// A template file holds one object, the template's root.
void parseTemplateDocument(const Json& doc, LoadContext& ctx);

// Resolves the queued references against the finished plan: object references become planned
// writes, component references are written at once (the components already exist).
void resolveReferences(LoadContext& ctx);

}  // namespace tall::detail
