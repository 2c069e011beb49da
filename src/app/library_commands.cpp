// The library and book commands' bodies: each hands its inputs to one library operation.
#include "app/commands/library_commands.h"

#include <mutex>

namespace tansel::app {

namespace lib = library;

// The bodies here do not take library_state.lock themselves; those that need the library pass the
// whole state on, lock included, to the operation.
Result<std::string> LibraryCommands::library_folder(CommandCall&,
                                                    lib::LibraryState& library_state) {
  return lib::library_folder(library_state);
}

Result<std::vector<lib::Entry>> LibraryCommands::library_list(CommandCall&,
                                                              lib::LibraryState& library_state) {
  return lib::library_list(library_state);
}

Result<void> LibraryCommands::library_reveal(CommandCall&, lib::LibraryState& library_state) {
  return lib::library_reveal(library_state);
}

Result<std::vector<lib::Entry>> LibraryCommands::library_take_opened(
    CommandCall&, lib::LibraryState& library_state, PendingOpen& pending) {
  // Passing a function leaves it to library_take_opened when the books are taken. PendingOpen's
  // lock is held only for the swap, not for the library's work on them.
  const auto take_books = [&pending] {
    const std::lock_guard lock(pending.lock);
    // The list is left empty, so a second take does not return the same books again; the returned
    // list is built before the lock is released.
    return std::exchange(pending.books, {});
  };
  return lib::library_take_opened(library_state, take_books);
}

// The raw body goes to the operation unparsed, so a malformed one is reported by its error and not
// here.
Result<lib::Entry> LibraryCommands::book_create(CommandCall&, std::span<const std::uint8_t> body,
                                                lib::LibraryState& library_state) {
  return lib::book_create(library_state, body);
}

// Unlike book_read, opening is also given the backups and journal folders. Both are plain paths,
// so keep their order: the compiler would not notice a swap.
Result<Bytes> LibraryCommands::book_open(CommandCall&, std::string id,
                                         lib::LibraryState& library_state, Dirs& dirs) {
  return lib::book_open(library_state, dirs.backups, dirs.journal, id);
}

Result<Bytes> LibraryCommands::book_read(CommandCall&, std::string id,
                                         lib::LibraryState& library_state) {
  return lib::book_read(library_state, id);
}

// This takes the same inputs and gives the same kind of answer as book_save_with_entries; only the
// operation that receives the body differs.
Result<lib::Entry> LibraryCommands::book_save(CommandCall&, std::span<const std::uint8_t> body,
                                              lib::LibraryState& library_state) {
  return lib::book_save(library_state, body);
}

Result<lib::Entry> LibraryCommands::book_save_with_entries(CommandCall&,
                                                           std::span<const std::uint8_t> body,
                                                           lib::LibraryState& library_state) {
  return lib::book_save_with_entries(library_state, body);
}

Result<lib::Entry> LibraryCommands::book_rename(CommandCall&, std::string id, std::string title,
                                                lib::LibraryState& library_state) {
  return lib::book_rename(library_state, id, title);
}

// The time comes from the caller as text, and no clock is read here. Three strings stand in a row,
// so a change must keep the order id, title, now.
Result<lib::Entry> LibraryCommands::book_duplicate(CommandCall&, std::string id, std::string title,
                                                   std::string now,
                                                   lib::LibraryState& library_state) {
  return lib::book_duplicate(library_state, id, title, now);
}

Result<void> LibraryCommands::book_reveal(CommandCall&, std::string id,
                                          lib::LibraryState& library_state) {
  return lib::book_reveal(library_state, id);
}

// The backups folder is all this needs, so it works without the library's state.
Result<void> LibraryCommands::book_reveal_backups(CommandCall&, std::string id, Dirs& dirs) {
  return lib::book_reveal_backups(dirs.backups, id);
}

// The schema number is passed on unchecked; any limit on it has to come from the operation.
Result<void> LibraryCommands::book_keep_before_format(CommandCall&, std::string id,
                                                      std::uint32_t schema,
                                                      lib::LibraryState& library_state,
                                                      Dirs& dirs) {
  return lib::book_keep_before_format(library_state, dirs.backups, id, schema);
}

Result<std::vector<std::string>> LibraryCommands::book_entry_names(
    CommandCall&, std::string id, lib::LibraryState& library_state) {
  return lib::book_entry_names(library_state, id);
}

// id chooses the book and name the entry inside it; both are strings, so their order matters.
Result<Bytes> LibraryCommands::book_entry_read(CommandCall&, std::string id, std::string name,
                                               lib::LibraryState& library_state) {
  return lib::book_entry_read(library_state, id, name);
}

}  // namespace tansel::app
