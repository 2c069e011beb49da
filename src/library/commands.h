// The library and book commands: each takes LibraryState's lock for exactly as long as the
// library must not change under it, calls one library operation, and answers plain values that
// the dispatcher writes out after the lock is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "library/framings.h"
#include "library/library_index.h"
#include "library/records.h"

namespace tansel::library {

// Takes the book files named at launch out of the pending list (under its own lock).
using TakeLaunchBooks = std::function<std::vector<std::filesystem::path>()>;

// The library folder as text; undecodable characters become U+FFFD.
std::string library_folder(LibraryState& state);
Result<std::vector<Entry>> library_list(LibraryState& state);
// Registers each launch book where it lies; the first failure is the answer only when no book
// could be registered.
Result<std::vector<Entry>> library_take_opened(LibraryState& state,
                                               const TakeLaunchBooks& take_books);

Result<Entry> book_create(LibraryState& state, ByteView body);
// The snapshot; the opening copies of the book and of its crash journal (in `journals`) into
// `backups` are made after the lock is released.
Result<Bytes> book_open(LibraryState& state, const std::filesystem::path& backups,
                        const std::filesystem::path& journals, std::string_view id);
// The snapshot alone, for a reader that is not the writer's editor: no copy is kept and
// nothing is written, so repeated reads never push the writer's recovery points out.
Result<Bytes> book_read(LibraryState& state, std::string_view id);
Result<Entry> book_save(LibraryState& state, ByteView body);
Result<Entry> book_save_with_entries(LibraryState& state, ByteView body);
Result<Entry> book_rename(LibraryState& state, std::string_view id, std::string_view title);
Result<Entry> book_duplicate(LibraryState& state, std::string_view id, std::string_view title,
                             std::string_view now);
// The copy "before-format-<schema>", made once, after the lock is released.
Result<void> book_keep_before_format(LibraryState& state, const std::filesystem::path& backups,
                                     std::string_view id, std::uint32_t schema);
Result<std::vector<std::string>> book_entry_names(LibraryState& state, std::string_view id);
Result<Bytes> book_entry_read(LibraryState& state, std::string_view id, std::string_view name);

// The reveals show something in the file manager and never wait for it; a file manager that
// cannot be started is only a line on standard error, never the command's failure.
// Creates the library folder with its missing parents, then shows it.
Result<void> library_reveal(LibraryState& state);
// Shows the book's file selected in its folder, even when the file is gone.
Result<void> book_reveal(LibraryState& state, std::string_view id);
// Creates the book's backups folder when missing, then shows it; takes no lock.
Result<void> book_reveal_backups(const std::filesystem::path& backups, std::string_view id);

}  // namespace tansel::library
