// The crash journal's command bodies: the book's lock and the file work in the task.
#include "app/commands/journal_commands.h"

#include "journal/commands.h"

namespace tansel::app {

// book_id and body are views that are not copied here; they have to stay valid until the append
// returns.
Result<void> JournalCommands::journal_append(CommandCall&, std::string_view book_id,
                                             std::span<const std::uint8_t> body, Dirs& dirs,
                                             journal::BookLocks& journal_locks) {
  return journal::journal_append(journal_locks, dirs.journal, book_id, body);
}

// Reading is given the same BookLocks as append and trim, so the three can be kept apart for one
// book.
Result<Bytes> JournalCommands::journal_read(CommandCall&, std::string id, Dirs& dirs,
                                            journal::BookLocks& journal_locks) {
  return journal::journal_read(journal_locks, dirs.journal, id);
}

// The trim is done within the call, so its error reaches the page as this command's answer.
Result<void> JournalCommands::journal_trim(CommandCall&, std::string id, std::uint64_t count,
                                           Dirs& dirs, journal::BookLocks& journal_locks) {
  return journal::journal_trim(journal_locks, dirs.journal, id, count);
}

}  // namespace tansel::app
