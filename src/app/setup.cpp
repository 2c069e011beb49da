/*
 * Works out where the library and the data live, then prepares the data folder and registers the
 * shared states. find_places only joins the paths it is given, while system_places feeds it the
 * platform's folders. setup_app depends on its order: folder, leftovers, states, library, launch
 * files, watcher. The first error it checks ends the setup and is returned as text.
 */
#include "app/setup.h"

#include <memory>

#include "app/config.h"
#include "app/dirs.h"
#include "app/launch_files.h"
#include "app/states.h"
#include "app/subsystem_hooks.h"
#include "journal/book_locks.h"
#include "platform/file_io.h"
#include "platform/known_folders.h"

namespace tansel::app {

// A known documents folder wins over the profile: with only the profile "/home/u" the root is
// "/home/u/Documents/Tansel". When both it and the data folder are unknown, the library's message
// is the one returned.
tl::expected<Places, std::string> find_places(
    const std::optional<std::filesystem::path>& documents,
    const std::optional<std::filesystem::path>& profile,
    const std::optional<std::filesystem::path>& user_data) {
  Places places;
  if (documents) {
    places.library_root = *documents / "Tansel";
  } else if (profile) {
    places.library_root = *profile / "Documents" / "Tansel";
  } else {
    return tl::unexpected<std::string>("neither the Documents folder nor the home folder is known");
  }
  if (!user_data) {
    return tl::unexpected<std::string>("the application data folder is not known");
  }
  places.data_folder = *user_data / kIdentifier;
  places.index_path = places.data_folder / "library.json";
  return places;
}

tl::expected<Places, std::string> system_places() {
  return find_places(platform::documents_folder(), platform::profile_folder(),
                     platform::user_data_folder());
}

tl::expected<void, std::string> setup_app(shell::AppHandle& app,
                                          const std::vector<std::string>& arguments) {
  auto places = system_places();
  if (!places) return tl::unexpected(places.error());
  // Journals, backups and the assistant's token are the writer's alone, also in a data folder
  // an earlier version made open to every local user.
  if (auto made = platform::create_folders(places->data_folder, true); !made) {
    return tl::unexpected(made.error().display());
  }
  if (auto closed = platform::make_folder_private(places->data_folder); !closed) {
    return tl::unexpected(closed.error().display());
  }
  const Dirs dirs = dirs_new(places->data_folder);

  // Leftovers are dealt with before the library is loaded and the watcher started, so neither has
  // to meet them.
  remove_interrupted_writes(dirs, places->data_folder, places->library_root);
  remove_stale_mcp_file(dirs.mcp_json);

  shell::StateRegistry& states = app.states();
  states.add(std::make_shared<Dirs>(dirs));
  register_preview_and_mcp_states(states);
  states.add(std::make_shared<IdentityState>());
  states.add(std::make_shared<journal::BookLocks>());

  // On failure the states added so far stay registered, but neither the purge nor the watcher is
  // started.
  if (auto loaded =
          load_and_register_library(states, places->index_path, places->library_root, dirs);
      !loaded) {
    return tl::unexpected(loaded.error().display());
  }
  start_trash_purge(dirs, states);

  auto pending = std::make_shared<PendingOpen>();
  // Index 0 is the program's path. The lists are filled before the state is registered, so no
  // command can see them half sorted.
  for (std::size_t i = 1; i < arguments.size(); ++i) opened_file_filter(*pending, arguments[i]);
  states.add(std::move(pending));

  // This comes last, so the states are all registered before the watcher can report a change.
  start_library_watcher(app, places->library_root);
  return {};
}

}  // namespace tansel::app
