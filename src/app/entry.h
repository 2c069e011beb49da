// The process entry: the mode test, then the bridge or the desktop application.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/call.h"
#include "shell/shell.h"

namespace tansel::app {

// True exactly when the first argument after the program's path is "--mcp".
bool is_bridge_mode(const std::vector<std::string>& arguments);

// True when the automation switch "--automation" is among the arguments: the window then lets
// a WebDriver drive it.
bool automation_requested(const std::vector<std::string>& arguments);

// Changes the compiled configuration before the shell is built; only test builds set one.
using ConfigHook = std::function<void(shell::ShellConfig&)>;

// `extra_commands`, when set, is asked before the dispatcher; only test builds set it, and
// `configure`.
int bin_main(int argc, char** argv, shell::CommandEntry extra_commands = {},
             ConfigHook configure = {});

}  // namespace tansel::app
