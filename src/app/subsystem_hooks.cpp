#include "app/subsystem_hooks.h"

#include <memory>

#include "library/library_index.h"

namespace tansel::app {

void start_bridge() {}

void start_trash_purge(const Dirs&) {}

void remove_stale_mcp_file(const std::filesystem::path&) {}

void register_preview_and_mcp_states(shell::StateRegistry&) {}

Result<void> load_and_register_library(shell::StateRegistry& states,
                                       const std::filesystem::path& index_path,
                                       const std::filesystem::path& library_root,
                                       const Dirs& dirs) {
  auto library = library::load_library(library_root, index_path);
  if (!library) return fail(library.error());
  auto state = std::make_shared<library::LibraryState>();
  state->library = std::move(*library);
  state->library.backups_folder = dirs.backups;
  states.add(std::move(state));
  return {};
}

void start_library_watcher(shell::AppHandle&, const std::filesystem::path&) {}

void stop_mcp_endpoint(shell::AppHandle&) {}

}  // namespace tansel::app
