// The process entry: the mode test, then the bridge or the desktop application.
#pragma once

#include <string>
#include <vector>

#include "shell/call.h"

namespace tansel::app {

// True exactly when the first argument after the program's path is "--mcp".
bool is_bridge_mode(const std::vector<std::string>& arguments);

// True when the automation switch "--automation" is among the arguments: the window then lets
// a WebDriver drive it.
bool automation_requested(const std::vector<std::string>& arguments);

// `extra_commands`, when set, is asked before the dispatcher; only test builds set it.
int bin_main(int argc, char** argv, shell::CommandEntry extra_commands = {});

}  // namespace tansel::app
