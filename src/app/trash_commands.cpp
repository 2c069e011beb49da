// The trash's command bodies: book_trash and trash_restore hold the library for their whole
// body; trash_empty holds it too, so that it never removes the journal or backups of an id
// that a library entry carries.
#include "app/commands/trash_commands.h"

#include <mutex>

#include "core/timestamps.h"
#include "trash/operations.h"

namespace tansel::app {

namespace {

trash::TrashPlaces trash_places(const Dirs& dirs) {
  return {dirs.trash, dirs.journal, dirs.backups};
}

}  // namespace

Result<void> TrashCommands::book_trash(CommandCall&, std::string id,
                                       library::LibraryState& library_state, Dirs& dirs) {
  const std::uint64_t now = now_seconds();
  const std::lock_guard lock(library_state.lock);
  return trash::trash_book(library_state.library, dirs.trash, id, now);
}

Result<std::vector<trash::TrashItem>> TrashCommands::trash_list(CommandCall&, Dirs& dirs) {
  return trash::list_trash(dirs.trash, now_seconds());
}

Result<library::Entry> TrashCommands::trash_restore(CommandCall&, std::string id,
                                                    library::LibraryState& library_state,
                                                    Dirs& dirs) {
  const std::lock_guard lock(library_state.lock);
  return trash::restore_from_trash(library_state.library, dirs.trash, id);
}

Result<void> TrashCommands::trash_empty(CommandCall&, library::LibraryState& library_state,
                                        Dirs& dirs) {
  const std::lock_guard lock(library_state.lock);
  const library::Library& library = library_state.library;
  return trash::empty_trash(trash_places(dirs), [&library](std::string_view id) {
    return library::find_entry(library, id) != nullptr;
  });
}

}  // namespace tansel::app
