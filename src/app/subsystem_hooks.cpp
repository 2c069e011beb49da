/*
 * Start-up and exit steps that connect the subsystems to the folders in `Dirs` and to the shared
 * state registry. The library has to be loaded and registered before the trash purge and the
 * watcher start, because both look LibraryState up in the registry. The purge takes a copy of what
 * it needs from that state, while the watcher keeps a share in it for its whole life. Failures
 * differ in weight: a failed library load goes back to the caller, a failed watcher is only
 * reported, and a purge thread that cannot start ends the process.
 */
#include "app/subsystem_hooks.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/setup.h"
#include "core/atomic_file.h"
#include "export/commands.h"
#include "library/library_index.h"
#include "library/watcher.h"
#include "mcp/bridge.h"
#include "mcp/closed.h"
#include "mcp/endpoint.h"
#include "mcp/stale_file.h"
#include "trash/operations.h"

namespace tansel::app {

void start_bridge() {
  // A client that closes the pipe ends the bridge through a failed write, never by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  mcp::BridgeState state;
  // Without system places the connection file keeps its default and the bridge runs all the same.
  if (auto places = system_places()) state.connection_file = dirs_new(places->data_folder).mcp_json;
  state.prefers_french = mcp::system_prefers_french();
  mcp::run_bridge(std::move(state), stdin, stdout);
}

void start_trash_purge(const Dirs& dirs, shell::StateRegistry& states) {
  // The ids are copied under the library's lock, so the purge thread needs neither the library nor
  // its lock later on.
  std::set<std::string, std::less<>> ids;
  {
    const auto library = states.get<library::LibraryState>();
    const std::lock_guard lock(library->lock);
    for (const library::Entry& entry : library->library.books) ids.insert(entry.id);
  }
  try {
    // The thread is detached and can outlive this call, so the lambda owns its places and ids
    // instead of referring to the arguments.
    std::thread([places = trash::TrashPlaces{dirs.trash, dirs.journal, dirs.backups},
                 ids = std::move(ids)] {
      trash::purge_trash_at_start(places, [&ids](std::string_view id) { return ids.contains(id); });
    }).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::exit(EXIT_FAILURE);
  }
}

void remove_interrupted_writes(const Dirs& dirs, const std::filesystem::path& data_folder,
                               const std::filesystem::path& library_root) {
  std::vector<std::filesystem::path> folders = {data_folder,  dirs.trash,
                                                dirs.journal, dirs.pending_imports,
                                                library_root, library_root / "Exports"};
  // With the error_code forms a missing or unreadable backups folder does not throw: the loop is
  // skipped or ends early, and the folders gathered so far are still cleaned.
  std::error_code error;
  for (std::filesystem::directory_iterator book(dirs.backups, error), end; !error && book != end;
       book.increment(error)) {
    folders.push_back(book->path());
  }
  std::size_t removed = 0;
  for (const auto& folder : folders) removed += remove_leftover_siblings(folder);
  if (removed > 0) {
    std::fprintf(stderr, "start: removed %zu file(s) left by writes that were cut off\n", removed);
  }
}

void remove_stale_mcp_file(const std::filesystem::path& mcp_json) {
  mcp::remove_stale_mcp_file(mcp_json);
}

void register_preview_and_mcp_states(shell::StateRegistry& states) {
  states.add(std::make_shared<exports::PreviewState>());
  states.add(std::make_shared<mcp::McpState>());
}

Result<void> load_and_register_library(shell::StateRegistry& states,
                                       const std::filesystem::path& index_path,
                                       const std::filesystem::path& library_root,
                                       const Dirs& dirs) {
  auto library = library::load_library(library_root, index_path, dirs.trash);
  if (!library) return fail(library.error());
  auto state = std::make_shared<library::LibraryState>();
  state->library = std::move(*library);
  // Set before the state is registered, so nobody can find the library without its backups folder,
  // and no lock is needed here.
  state->library.backups_folder = dirs.backups;
  states.add(std::move(state));
  return {};
}

void start_library_watcher(shell::AppHandle& app, const std::filesystem::path& library_root) {
  // Taken once here rather than at every rescan: the watcher thread then never reads the
  // registry, which may be in the middle of being torn down when the thread is stopped.
  std::shared_ptr<library::LibraryState> state = app.states().get<library::LibraryState>();
  if (!state) return;
  // The callback's share keeps LibraryState alive as long as the callback exists; `app` is held by
  // reference and has to outlive the watcher.
  auto watcher = library::LibraryWatcher::start(library_root, [state, &app] {
    library::rescan_library(*state, [&app] { app.emit("library://changed", nullptr); });
  });
  if (!watcher) {
    std::fprintf(stderr, "the library folder is not watched: %s\n",
                 watcher.error().display().c_str());
    return;
  }
  // The registry takes over the handle, which would otherwise be destroyed when this function
  // returns.
  app.states().add(std::shared_ptr<library::LibraryWatcher>(std::move(*watcher)));
}

void stop_mcp_endpoint(shell::AppHandle& app, core::Runtime& runtime) {
  if (auto state = app.states().get<mcp::McpState>()) {
    mcp::stop_mcp_server_on_exit(*state, runtime.context());
  }
}

}  // namespace tansel::app
