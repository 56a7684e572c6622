// The 3D back-end both hosts give: OpenGL from its module, loaded the first
// time a 3D area is shown. Null when the module is missing (the scene then
// runs without a back-end).
#pragma once

#include <memory>

#include "host/host.h"

namespace arbor {

std::unique_ptr<RendererOps> CreateGlSceneBackend(Host& host);

}  // namespace arbor
