// Threads and child processes that the program starts and never waits for in the caller.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app_error.h"

namespace tansel::platform {

// A new thread running `body`; when the system cannot make one, the program stops with
// "failed to spawn thread", since the caller's work could not go on without it.
std::thread start_thread(std::function<void()> body);

// Starts the program `arguments[0]` (looked up on PATH) with the given argument list, no shell
// in between, and returns at once. A detached thread waits for the child, so it never lingers
// as a zombie; how it ended is ignored. The error is the system's reason the start failed.
Result<void> spawn_detached(const std::vector<std::string>& arguments);

// The path of the running executable, or nothing when the system does not tell it.
std::optional<std::filesystem::path> executable_path();

}  // namespace tansel::platform
