// The program's own commands: the one entry through which the window shell hands over every
// call that is not one of its own.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "app/command_call.h"
#include "core/runtime.h"
#include "shell/call.h"

namespace tansel::app {

// A command's body, run as its own task on the runtime; it answers through the call.
using CommandBody = std::function<core::asio::awaitable<void>(CommandCall&)>;
using CommandTable = std::unordered_map<std::string, CommandBody>;

// A body that does its work directly in the task.
template <class Work>
CommandBody in_task(Work work) {
  return [work](CommandCall& call) -> core::asio::awaitable<void> {
    work(call);
    co_return;
  };
}

// Runs on the main loop. For a known name (compared exactly) it starts the command's task and
// returns true at once; any other name returns false and the window shell refuses the call.
bool invoke_handler(core::Runtime& runtime, shell::Call& call);

// The table, built once: every feature adds its commands.
const CommandTable& command_table();
void add_library_commands(CommandTable& table);
void add_journal_commands(CommandTable& table);
void add_export_commands(CommandTable& table);

}  // namespace tansel::app
