// The program's own commands: the one entry through which the window shell hands over every
// call that is not one of its own.
#pragma once

#include "shell/call.h"

namespace tansel::app {

// Runs on the main loop. For a known name it starts the command's task, which answers through
// `call.resolver` from any thread, and returns true at once; any other name returns false and
// the window shell refuses the call as unknown.
bool invoke_handler(shell::Call& call);

}  // namespace tansel::app
