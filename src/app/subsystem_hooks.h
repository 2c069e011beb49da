// The places where start-up and exit hand over to the subsystems that keep their own state: the
// bridge, the trash purge, the assistant's endpoint, the library index and the library watcher.
// Each is the one call site of its subsystem; while a subsystem is not part of the program yet,
// its hook does nothing.
#pragma once

#include <filesystem>

#include "app/dirs.h"
#include "core/app_error.h"
#include "core/runtime.h"
#include "shell/app_handle.h"

namespace tansel::app {

// The assistant's bridge on standard input and output, until its input ends.
void start_bridge();

// The start-up purge of expired books, on a detached thread with its own copy of `dirs`; the
// library as loaded (and so as its folder was scanned) tells it which ids are still books.
void start_trash_purge(const Dirs& dirs, shell::StateRegistry& states);

// Removes what writes cut off by a kill left behind (their hidden siblings) in every folder
// the back end writes whole files into; before anything is written at this start.
void remove_interrupted_writes(const Dirs& dirs, const std::filesystem::path& data_folder,
                               const std::filesystem::path& library_root);

// Removes mcp.json unless something accepts a connection on its port within 300 ms.
void remove_stale_mcp_file(const std::filesystem::path& mcp_json);

// Registers PreviewState (no preview, counter 0) and McpState (no endpoint), in this order.
void register_preview_and_mcp_states(shell::StateRegistry& states);

// `load_library` with the index path and the library root, then registers LibraryState; the
// library's failure ends setup.
Result<void> load_and_register_library(shell::StateRegistry& states,
                                       const std::filesystem::path& index_path,
                                       const std::filesystem::path& library_root, const Dirs& dirs);

// Starts the library watcher and registers its handle; a failure is written to standard error
// ("the library folder is not watched: ...") and the program goes on without it.
void start_library_watcher(shell::AppHandle& app, const std::filesystem::path& library_root);

// At exit: stops the assistant's endpoint and waits until it has stopped.
void stop_mcp_endpoint(shell::AppHandle& app, core::Runtime& runtime);

}  // namespace tansel::app
