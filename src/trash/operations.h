// Moving a book into the trash and back, and removing trashed books for good. One lock, the
// trash lock, serialises everything that moves or removes files in the trash folder; whoever
// also needs the library takes LibraryState's lock first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "core/app_error.h"
#include "library/library_index.h"

namespace tansel::trash {

// The folders of the data folder that hold something of a trashed book.
struct TrashPlaces {
  std::filesystem::path trash;
  std::filesystem::path journal;
  std::filesystem::path backups;
};

// Whether a library entry carries the id: its crash journal and backups are then its own.
using InLibrary = std::function<bool(std::string_view id)>;

std::mutex& trash_lock();

// `book_trash`: moves the book's file into the trash beside its record and takes its entry out
// of the library. A failure after the entry left puts it back at the end of the index. A book
// whose id already has a file or a record in the trash is refused before anything moves.
Result<void> trash_book(library::Library& library, const std::filesystem::path& trash_folder,
                        std::string_view id, std::uint64_t now);

// `trash_restore`: moves the book file back to where it lay (or to a free name in the library
// folder when that is taken or its folder is gone) and registers it.
Result<library::Entry> restore_from_trash(library::Library& library,
                                          const std::filesystem::path& trash_folder,
                                          std::string_view id);

// Removes one trashed book for good: its file, then (only when this call removed the file and
// no library entry carries the id) its crash journal and its backups folder, then its record.
// Answers whether this call removed the book file; a file already gone is no error.
Result<bool> delete_trash_item(const TrashPlaces& places, std::string_view id,
                               const InLibrary& in_library);

// `trash_empty`: every scanned book in turn; the first failure ends it.
Result<void> empty_trash(const TrashPlaces& places, const InLibrary& in_library);

// The number of books whose 30 days are over that this call removed, or the first failure
// (the others are still tried).
Result<std::uint64_t> purge_trash(const TrashPlaces& places, std::uint64_t now,
                                  const InLibrary& in_library);

// At start-up, on a thread of its own: the purge, reported in at most one line on standard
// error. `in_library` tells the ids of the library as its folder was scanned at this start.
void purge_trash_at_start(const TrashPlaces& places, const InLibrary& in_library);

}  // namespace tansel::trash
