// The library: one entry per book, kept in step with the library folder and mirrored in
// library.json. Every function here runs with LibraryState's lock held by the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "library/records.h"

namespace tansel::library {

// The largest library.json read: tens of thousands of entries, far beyond any writer's shelf.
inline constexpr std::uint64_t kMaxIndexBytes = 16 << 20;

struct Library {
  std::filesystem::path root;        // the library folder, where new books are made
  std::filesystem::path index_path;  // library.json in the data folder
  std::vector<Entry> books;          // the library's own order; never reordered
  // The data folder's backups folder; absent until start-up fills it after loading.
  std::optional<std::filesystem::path> backups_folder;
  // The data folder's trash folder: an id with a record there is taken, so a book file that
  // comes back into the folder by other means never claims a trashed book's id.
  std::optional<std::filesystem::path> trash_folder;
};

// The library shared between the commands and the watcher.
struct LibraryState {
  std::mutex lock;
  Library library;
};

// Creates the library folder, starts from library.json (ignored when unreadable, unparsable or
// of another version) and scans the folder.
Result<Library> load_library(const std::filesystem::path& root,
                             const std::filesystem::path& index_path,
                             std::optional<std::filesystem::path> trash_folder = std::nullopt);

// Brings the entries in line with the library folder (its direct content only), marks each
// entry missing or not, and writes library.json; a failure of that write is one line on
// standard error, not the scan's (the index only mirrors the entries). Each book file is read
// once; the reads run side by side in a large folder.
Result<void> scan_library(Library& library);

// Scans; answers whether any entry differs from before.
Result<bool> reconcile_library(Library& library);

// Adds or updates the entry of the book whose file at `path` carries `manifest`. A file that
// is a copy of another entry's book is given a new id first. A path that is not UTF-8 text is
// refused, since library.json could no longer be written.
Result<Entry> upsert_entry(Library& library, const std::filesystem::path& path,
                           const Manifest& manifest);

// Registers the book file where it lies, under its canonical path, and writes library.json.
Result<Entry> register_book_file(Library& library, const std::filesystem::path& path);

// Writes library.json atomically.
Result<void> write_library_index(Library& library);

// The first entry with the id, byte for byte; null when there is none.
Entry* find_entry(Library& library, std::string_view id);
const Entry* find_entry(const Library& library, std::string_view id);

// The path of the entry with the id (missing or not), else UnknownBook.
Result<std::filesystem::path> find_book_path(const Library& library, std::string_view id);

// Takes the entry out and writes library.json; when that write fails the entry is put back.
Result<Entry> remove_entry(Library& library, std::string_view id);

// Absolute, with every link, "." and ".." resolved; Io when the file does not exist.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace tansel::library
