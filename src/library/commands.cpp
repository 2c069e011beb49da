/*
 * Carries out the requests on books and on the library folder. A command that gets a raw body
 * parses it before taking the lock, since parsing touches nothing but the body; the library
 * operation then runs under the lock, and its result or error goes back to the caller. book_open
 * and book_keep_before_format take what they need from the library under the lock and do their
 * file copies once it is released. The lock is a scoped guard, so an early return on an error
 * releases it too.
 */
#include "library/commands.h"

#include <mutex>

#include "core/utf8.h"
#include "journal/journal_file.h"
#include "library/backups.h"
#include "library/book_operations.h"
#include "platform/file_manager.h"

namespace tansel::library {

namespace fs = std::filesystem;

std::string library_folder(LibraryState& state) {
  const std::lock_guard lock(state.lock);
  return to_utf8_lossy(state.library.root.string());
}

Result<std::vector<Entry>> library_list(LibraryState& state) {
  const std::lock_guard lock(state.lock);
  if (auto scanned = scan_library(state.library); !scanned) return fail(scanned.error());
  // The scan has just brought the entries up to date. They are copied out under the same lock,
  // because a reference into the library could change under the caller as soon as the lock is
  // gone.
  return state.library.books;
}

Result<std::vector<Entry>> library_take_opened(LibraryState& state,
                                               const TakeLaunchBooks& take_books) {
  const std::lock_guard lock(state.lock);
  std::vector<Entry> registered;
  std::optional<AppError> first_failure;
  // The pending list is taken while the library's lock is held, so the list's own lock nests
  // inside it. Code behind take_books must not wait for the library's lock while holding its own.
  for (const auto& path : take_books()) {
    auto entry = register_book_file(state.library, path);
    if (entry) {
      registered.push_back(std::move(*entry));
    } else if (!first_failure) {
      first_failure = entry.error();
    }
  }
  // Of three paths with the second one failing, two entries come back and the failure is dropped.
  // With no paths at all the answer is an empty list, not an error.
  if (registered.empty() && first_failure) return fail(*first_failure);
  return registered;
}

Result<Entry> book_create(LibraryState& state, ByteView body) {
  auto message = parse_manifest_message(body);
  if (!message) return fail(message.error());
  const std::lock_guard lock(state.lock);
  // The snapshot is still a view into the body here, so the body must stay alive until the book is
  // written.
  return create_book(state.library, message->manifest, message->snapshot);
}

Result<Bytes> book_open(LibraryState& state, const fs::path& backups, const fs::path& journals,
                        std::string_view id) {
  fs::path path;
  Bytes snapshot;
  {
    // Path and snapshot are taken under one hold of the lock, so no other command can rename or
    // move the entry between the two steps. Both land in locals declared outside the block, which
    // keeps them usable after the release.
    const std::lock_guard lock(state.lock);
    auto found = find_book_path(state.library, id);
    if (!found) return fail(found.error());
    auto opened = open_book(state.library, id);
    if (!opened) return fail(opened.error());
    path = std::move(*found);
    snapshot = std::move(opened->snapshot);
  }
  // A large book's copy must not hold up the other commands; it is done before the answer, so
  // the first save always comes after it.
  keep_opening_copy(backups, id, path, journal::journal_path(journals, id));
  return snapshot;
}

Result<Bytes> book_read(LibraryState& state, std::string_view id) {
  const std::lock_guard lock(state.lock);
  auto opened = open_book(state.library, id);
  if (!opened) return fail(opened.error());
  return std::move(opened->snapshot);
}

Result<Entry> book_save(LibraryState& state, ByteView body) {
  auto message = parse_manifest_message(body);
  if (!message) return fail(message.error());
  const std::lock_guard lock(state.lock);
  // The empty list means that this save brings no named entries; book_save_with_entries is the
  // same save with them.
  return save_book(state.library, message->manifest, message->snapshot, {});
}

Result<Entry> book_save_with_entries(LibraryState& state, ByteView body) {
  auto message = parse_save_message(body);
  if (!message) return fail(message.error());
  std::vector<NamedEntry> named;
  named.reserve(message->entries.size());
  // The parsed names are views into the body and are copied into strings before the lock is taken,
  // so other commands do not wait for it.
  for (const auto& [name, bytes] : message->entries) named.emplace_back(std::string(name), bytes);
  const std::lock_guard lock(state.lock);
  return save_book(state.library, message->manifest, message->snapshot, named);
}

Result<Entry> book_rename(LibraryState& state, std::string_view id, std::string_view title) {
  const std::lock_guard lock(state.lock);
  return rename_book(state.library, id, title);
}

Result<Entry> book_duplicate(LibraryState& state, std::string_view id, std::string_view title,
                             std::string_view now) {
  const std::lock_guard lock(state.lock);
  return duplicate_book(state.library, id, title, now);
}

Result<void> book_keep_before_format(LibraryState& state, const fs::path& backups,
                                     std::string_view id, std::uint32_t schema) {
  fs::path path;
  {
    const std::lock_guard lock(state.lock);
    auto found = find_book_path(state.library, id);
    if (!found) return fail(found.error());
    path = std::move(*found);
  }
  auto copy = backup_before_format(backups, id, schema, path);
  // A failed copy fails the command, so the caller learns that no copy was kept. In book_open, by
  // contrast, the copying has no say in the answer.
  if (!copy) return fail(copy.error());
  return {};
}

Result<std::vector<std::string>> book_entry_names(LibraryState& state, std::string_view id) {
  const std::lock_guard lock(state.lock);
  return entry_names_checked(state.library, id);
}

Result<Bytes> book_entry_read(LibraryState& state, std::string_view id, std::string_view name) {
  const std::lock_guard lock(state.lock);
  return read_entry_checked(state.library, id, name);
}

Result<void> library_reveal(LibraryState& state) {
  const std::lock_guard lock(state.lock);
  std::error_code error;
  // A folder that already exists is no error here, and the error code form reports a failure
  // without throwing.
  fs::create_directories(state.library.root, error);
  if (error) return fail(AppError::io(error));
  platform::open_folder_in_file_manager(state.library.root);
  return {};
}

Result<void> book_reveal(LibraryState& state, std::string_view id) {
  const std::lock_guard lock(state.lock);
  auto path = find_book_path(state.library, id);
  if (!path) return fail(path.error());
  platform::reveal_in_file_manager(*path);
  return {};
}

Result<void> book_reveal_backups(const fs::path& backups, std::string_view id) {
  // The id is not looked up among the library's entries, so a book that is not listed is not
  // refused for that reason.
  auto folder = backups_dir(backups, id);
  if (!folder) return fail(folder.error());
  platform::open_folder_in_file_manager(*folder);
  return {};
}

}  // namespace tansel::library
