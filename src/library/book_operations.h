// The library side of the book commands: each finds the book by id, checks what it must,
// works on the book file, updates the entry and rewrites library.json. Every function here
// runs with LibraryState's lock held by the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "library/book_archive.h"
#include "library/library_index.h"
#include "library/records.h"

namespace tansel::library {

// The title without Unicode white space at either end.
std::string_view trim_title(std::string_view title);

// A move within a folder tree that never replaces an existing file, durable once it answers.
Result<void> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// A hidden file that is removed unless it was moved away.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  Result<void> move_to(const std::filesystem::path& target) {
    auto moved = move_no_replace(path_, target);
    if (moved) path_.clear();
    return moved;
  }

 private:
  std::filesystem::path path_;
};

// A new book file in the library folder, named after the title; BadRequest
// "a book {id} already exists" when the id is listed.
Result<Entry> create_book(Library& library, const Manifest& manifest,
                          std::span<const std::uint8_t> snapshot);

// Sets the trimmed title and moves the file to a name made from it, in its own folder. A title
// equal to the stored one answers the entry unchanged and writes nothing.
Result<Entry> rename_book(Library& library, std::string_view id, std::string_view title);

// A copy in the library folder with a new id, the trimmed title, createdAt = now and an
// updatedAt one millisecond before the source's.
Result<Entry> duplicate_book(Library& library, std::string_view id, std::string_view title,
                             std::string_view now);

// The manifest and snapshot of the book's file (TooNew for a newer format).
Result<BookSnapshot> open_book(const Library& library, std::string_view id);

// The copies of a book at its opening, made after the library lock is released: the book file
// and its crash journal (`journal`, when it holds anything). A failure does not fail the
// opening and is only a line on standard error.
void keep_opening_copy(const std::filesystem::path& backups, std::string_view id,
                       const std::filesystem::path& book, const std::filesystem::path& journal);

// Writes the book's file, carrying the old file's other entries; when they cannot be kept, the
// old file is first copied into the backups. A file at the entry's path that carries another
// book's id is never overwritten: the book is then saved under a free name beside it.
Result<Entry> save_book(Library& library, const Manifest& manifest,
                        std::span<const std::uint8_t> snapshot, std::span<const NamedEntry> named);

// The names "journals/<id>.loro" of the book's file, sorted.
Result<std::vector<std::string>> entry_names_checked(const Library& library, std::string_view id);
// The bytes of one named entry of the book's file.
Result<Bytes> read_entry_checked(const Library& library, std::string_view id,
                                 std::string_view name);

}  // namespace tansel::library
