/*
 * Moves books between the library folder and the trash as a pair of files, the book and a record
 * that tells where it came from. Trashing takes the index entry out, writes the record and then
 * moves the book; restoring reads the record, picks a destination, moves the book back and
 * registers it. Emptying and purging walk a scan of the records and hand each id to the same
 * single deletion, which takes the trash lock itself, so they must not hold it.
 */
#include "trash/operations.h"

#include <algorithm>
#include <cstdio>

#include "core/atomic_file.h"
#include "core/ids.h"
#include "core/timestamps.h"
#include "journal/journal_file.h"
#include "library/backups.h"
#include "library/book_archive.h"
#include "library/file_names.h"
#include "platform/file_io.h"
#include "trash/records.h"

namespace tansel::trash {
namespace {

namespace fs = std::filesystem;

// A path whose kind cannot be read counts as taken, so trashing stops rather than risk overwriting
// something.
bool exists_in_trash(const fs::path& path) {
  auto kind = platform::entry_kind(path);
  return !kind || *kind != platform::EntryKind::Missing;
}

// Steps 3 to 7 of trashing, once the entry is out of the index.
Result<void> move_into_trash(const library::Entry& entry, const fs::path& trash_folder,
                             std::string_view id, std::uint64_t now) {
  // Read before anything is written: the file at the entry's path may hold another book by now,
  // and the id comparison below then stops the move.
  auto manifest = library::read_manifest_checked(entry.path);
  if (!manifest) return fail(manifest.error());
  if (manifest->id != id) return fail(AppError::unknown_book(std::string(id)));
  if (auto made = platform::create_folders(trash_folder); !made) return fail(made.error());
  // The title is copied before the manifest is moved from, because braced initialisers run from
  // left to right.
  const Record record{std::string(id), manifest->title, entry.path, format_iso_utc(now),
                      std::move(*manifest)};
  auto text = write_record(record);
  if (!text) return fail(text.error());
  const fs::path record_path = record_file_in(trash_folder, id);
  // The record goes first because the scan finds books by their records: a book moved without one
  // would not be listed, while a record without its book is skipped. If the move then fails, the
  // record is taken back.
  if (auto written = write_atomic(record_path, *text); !written) return fail(written.error());
  if (auto moved = move_file(entry.path, book_file_in(trash_folder, id)); !moved) {
    (void)platform::remove_file(record_path);
    return fail(moved.error());
  }
  return {};
}

// Whether a path's folder is the library folder or one below it: a record's path is data of
// the trash folder, and a restore never puts a book anywhere else on its word.
bool lies_in_library(const library::Library& library, const fs::path& path) {
  // Both paths are resolved before they are compared, so links or ".." in a record cannot lead out
  // of the library. A path that cannot be resolved counts as outside.
  auto root = platform::resolved_path(library.root);
  auto folder = platform::resolved_path(path.parent_path());
  if (!root || !folder) return false;
  // Compared by path component, not by character: for the root /home/a/Books, the folder
  // /home/a/Books/Old uses up the whole root and passes, while /home/a/Books2 differs at its last
  // component.
  const auto [ends, rest] =
      std::mismatch(root->begin(), root->end(), folder->begin(), folder->end());
  return ends == root->end();
}

// Where a restored book goes: its old place when that is free and its folder still exists in
// the library folder, else a free name in the library folder.
fs::path restore_destination(const library::Library& library, const Record& record) {
  const fs::path& original = record.original_path;
  auto kind = platform::entry_kind(original);
  // Takes the place of an exception when the folder cannot be examined; the book then gets a free
  // name.
  std::error_code error;
  if (original.has_parent_path() && original.is_absolute() && kind &&
      *kind == platform::EntryKind::Missing && fs::is_directory(original.parent_path(), error) &&
      lies_in_library(library, original)) {
    return original;
  }
  return library::free_book_path(library.root, record.title);
}

}  // namespace

std::mutex& trash_lock() {
  static std::mutex lock;
  return lock;
}

Result<void> trash_book(library::Library& library, const fs::path& trash_folder,
                        std::string_view id, std::uint64_t now) {
  // The id becomes part of file names below, so it is checked before any path is built from it.
  if (auto checked = check_plain_id(id); !checked) return fail(checked.error());
  const std::lock_guard lock(trash_lock());
  // A trashed book is never overwritten by another one of the same id.
  if (exists_in_trash(record_file_in(trash_folder, id)) ||
      exists_in_trash(book_file_in(trash_folder, id))) {
    return fail(AppError::bad_request("a book " + std::string(id) + " is already in the trash"));
  }
  auto entry = library::remove_entry(library, id);
  if (!entry) return fail(entry.error());
  auto moved = move_into_trash(*entry, trash_folder, id, now);
  if (!moved) {
    // The entry was only lent to move_into_trash, so it is still whole here. The result of writing
    // the index is dropped because the caller needs the failure that stopped the move.
    library.books.push_back(std::move(*entry));
    (void)library::write_library_index(library);
  }
  return moved;
}

Result<library::Entry> restore_from_trash(library::Library& library, const fs::path& trash_folder,
                                          std::string_view id) {
  if (auto checked = check_plain_id(id); !checked) return fail(checked.error());
  const std::lock_guard lock(trash_lock());
  auto record = read_record_at(record_file_in(trash_folder, id));
  if (!record) return fail(record.error());
  const fs::path destination = restore_destination(library, *record);
  // The book moves before its record is removed, so a failed move leaves the trashed book listed
  // and restorable.
  if (auto moved = move_file(book_file_in(trash_folder, id), destination); !moved) {
    return fail(moved.error());
  }
  (void)platform::remove_file(record_file_in(trash_folder, id));
  return library::register_book_file(library, destination);
}

Result<bool> delete_trash_item(const TrashPlaces& places, std::string_view id,
                               const InLibrary& in_library) {
  const std::lock_guard lock(trash_lock());
  const fs::path book = book_file_in(places.trash, id);
  auto kind = platform::entry_kind(book);
  if (!kind) return fail(kind.error());
  // Gone already: whoever took the file took the book, with its journal and backups.
  if (*kind == platform::EntryKind::Missing) return false;
  if (auto removed = platform::remove_file(book); !removed) return fail(removed.error());
  // Asked while the trash lock is held, so the callback must not take that lock. When the library
  // has a book of this id, the journal and backups belong to it and stay.
  if (!in_library(id)) {
    if (auto removed = journal::remove_journal(places.journal, id); !removed) {
      return fail(removed.error());
    }
    if (auto removed = library::remove_book_dir(places.backups, id); !removed) {
      return fail(removed.error());
    }
  }
  if (auto removed = platform::remove_file(record_file_in(places.trash, id)); !removed) {
    return fail(removed.error());
  }
  return true;
}

Result<void> empty_trash(const TrashPlaces& places, const InLibrary& in_library) {
  // The scan is a finished list, so deleting files during the loop does not disturb a directory
  // walk.
  for (const Record& record : scan_trash(places.trash)) {
    if (auto deleted = delete_trash_item(places, record.id, in_library); !deleted) {
      return fail(deleted.error());
    }
  }
  return {};
}

Result<std::uint64_t> purge_trash(const TrashPlaces& places, std::uint64_t now,
                                  const InLibrary& in_library) {
  std::uint64_t count = 0;
  std::optional<AppError> first_failure;
  for (const Record& record : scan_trash(places.trash)) {
    // A book whose time ends exactly now is purged. A date that cannot be read counts as 0, so
    // with a present-day clock such a book is due at once.
    if (trashed_seconds(record.trashed_at) + kKeptSeconds > now) continue;
    auto deleted = delete_trash_item(places, record.id, in_library);
    if (!deleted) {
      if (!first_failure) first_failure = deleted.error();
    } else if (*deleted) {
      // An answer of false means the file was already gone, which is neither counted nor a
      // failure.
      ++count;
    }
  }
  if (first_failure) return fail(*first_failure);
  return count;
}

void purge_trash_at_start(const TrashPlaces& places, const InLibrary& in_library) {
  auto purged = purge_trash(places, now_seconds(), in_library);
  if (!purged) {
    std::fprintf(stderr, "trash: the purge failed: %s\n", purged.error().display().c_str());
  } else if (*purged > 0) {
    std::fprintf(stderr, "trash: %llu book(s) purged\n", static_cast<unsigned long long>(*purged));
  }
}

}  // namespace tansel::trash
