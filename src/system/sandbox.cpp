/*
 * Turns the sandbox flag on and configures drive Z: with an empty host path.
 */
#include "system/sandbox.h"

#include "system/paths.h"

namespace arbor {

SandboxState g_sandbox;

void EnterSandbox() {
  g_sandbox.on = true;
  ConfigureDrives({{'Z', std::string()}});
}

}  // namespace arbor
