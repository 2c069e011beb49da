/*
 * Looks up a call's name in a table of command bindings and runs the match as its own task on the
 * runtime. The task owns the call from then on, and an exception that leaves the binding becomes a
 * rejection.
 */
#include "app/dispatcher.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

namespace tansel::app {

namespace {

// body is only a reference and must outlive the suspended task; it points into the static table.
core::asio::awaitable<void> run_command(const CommandBody& body, CommandCall call) {
  try {
    co_await body(call);
  } catch (const ArgumentError& error) {
    call.reject(error.text);
  } catch (const std::exception& error) {
    // A command never throws by design; if one does, the page still gets an answer.
    fmt::print(stderr, "command {} failed: {}\n", call.name(), error.what());
    call.reject(fmt::format("the command {} failed", call.name()));
  }
}

}  // namespace

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable built;
    add_program_commands(built);
    return built;
  }();
  return table;
}

bool invoke_handler(core::Runtime& runtime, shell::Call& call) {
  const auto& table = command_table();
  const auto it = table.find(call.name);
  // This returns before the call is moved from, so the caller still holds it whole and can refuse
  // it.
  if (it == table.end()) return false;
  runtime.spawn(run_command(it->second, CommandCall(std::move(call), runtime)));
  return true;
}

}  // namespace tansel::app
