// Scenes from files: the component registry, scene and template files, deep copies of objects
// and templates, layer settings, and the scene manager that loads the build list's scenes.
#pragma once

#include "platform/scene/instantiate.h"
#include "platform/scene/layer_settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_dump.h"
#include "platform/json/json.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template_library.h"
