#include "app/subsystem_hooks.h"

namespace tansel::app {

void start_bridge() {}

void start_trash_purge(const Dirs&) {}

void remove_stale_mcp_file(const std::filesystem::path&) {}

void register_preview_and_mcp_states(shell::StateRegistry&) {}

Result<void> load_and_register_library(shell::StateRegistry&, const std::filesystem::path&,
                                       const std::filesystem::path&, const Dirs&) {
  return {};
}

void start_library_watcher(shell::AppHandle&, const std::filesystem::path&) {}

void stop_mcp_endpoint(shell::AppHandle&) {}

}  // namespace tansel::app
