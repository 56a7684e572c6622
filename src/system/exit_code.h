// The program's exit code: set by a command, read by a number function.
#pragma once

namespace arbor {

void SetExitCode();
double ExitCodeValue();

}  // namespace arbor
