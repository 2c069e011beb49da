// The program's own commands: the one entry through which the window shell hands over every
// call that is not one of its own. The commands are declared in the features' manifests
// (src/<feature>/commands.json); their bindings are generated from them, their bodies are the
// <feature>_commands.cpp files beside this one.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "app/command_call.h"
#include "core/runtime.h"
#include "shell/call.h"

namespace tansel::app {

// A command's binding, run as its own task on the runtime: it takes the inputs and answers
// through the call.
using CommandBody = std::function<core::asio::awaitable<void>(CommandCall&)>;
using CommandTable = std::unordered_map<std::string, CommandBody>;

// Runs on the main loop. For a known name (compared exactly) it starts the command's task and
// returns true at once; any other name returns false and the window shell refuses the call.
bool invoke_handler(core::Runtime& runtime, shell::Call& call);

// The table, built once from every manifest's bindings.
const CommandTable& command_table();
void add_program_commands(CommandTable& table);

}  // namespace tansel::app
