#include "library/book_operations.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "core/ids.h"
#include "library/backups.h"
#include "library/file_names.h"
#include "platform/file_io.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;

Result<std::string_view> checked_title(std::string_view title) {
  const std::string_view trimmed = trim_title(title);
  if (trimmed.empty()) return fail(AppError::bad_request("a book's title cannot be empty"));
  return trimmed;
}

AppError unknown(std::string_view id) {
  return AppError::unknown_book(std::string(id));
}

bool carries(const Result<Manifest>& on_disk, std::string_view id) {
  return on_disk && on_disk->id == id;
}

// A book whose file (when it is the book's own) or stored manifest names a newer format is
// never written. `on_disk` is what open_book_manifest read at the entry's path.
Result<void> check_entry_format(const Entry& entry, const Result<Manifest>& on_disk) {
  const std::uint32_t format = carries(on_disk, entry.id) ? on_disk->format : entry.manifest.format;
  if (format > kKnownFormat) return fail(AppError::too_new(format, kKnownFormat));
  return {};
}

// The entry's file must open and carry the entry's id.
Result<void> check_entry_file(const Entry& entry) {
  if (!carries(open_book_manifest(entry.path), entry.id)) return fail(unknown(entry.id));
  return {};
}

// The folder a book stays in when it is renamed or saved under another name.
fs::path own_folder(const Library& library, const Entry& entry) {
  const fs::path folder = entry.path.parent_path();
  return folder.empty() ? library.root : folder;
}

Result<Entry> write_index_and_answer(Library& library, const Entry& entry) {
  if (auto written = write_library_index(library); !written) return fail(written.error());
  return entry;
}

}  // namespace

// The title without Unicode white space at either end.
std::string_view trim_title(std::string_view title) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(title.data());
  const auto length = static_cast<std::int32_t>(title.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(text, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(text, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return title.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

Result<void> move_no_replace(const fs::path& from, const fs::path& to) {
  if (auto moved = platform::rename_no_replace(from, to); !moved) return moved;
  const fs::path folder = platform::folder_of(to);
  if (auto flushed = platform::flush_folder(folder); !flushed) return flushed;
  if (platform::folder_of(from) == folder) return {};
  return platform::flush_folder(platform::folder_of(from));
}

Result<Entry> create_book(Library& library, const Manifest& manifest,
                          std::span<const std::uint8_t> snapshot) {
  // The id names the book's journal and backups: a book the program could never open again is
  // not made.
  if (auto checked = check_id(manifest.id); !checked) return fail(checked.error());
  if (find_entry(library, manifest.id) != nullptr) {
    return fail(AppError::bad_request(fmt::format("a book {} already exists", manifest.id)));
  }
  std::error_code error;
  fs::create_directories(library.root, error);
  if (error) return fail(AppError::io(error));
  const fs::path path = free_book_path(library.root, manifest.title);
  if (auto written = write_book_archive(path, manifest, snapshot, {}, false); !written) {
    return fail(written.error());
  }
  library.books.push_back(Entry{manifest.id, path, manifest, false, false});
  return write_index_and_answer(library, library.books.back());
}

Result<Entry> rename_book(Library& library, std::string_view id, std::string_view title) {
  auto trimmed = checked_title(title);
  if (!trimmed) return fail(trimmed.error());
  Entry* entry = find_entry(library, id);
  if (entry == nullptr) return fail(unknown(id));
  const auto on_disk = open_book_manifest(entry->path);
  if (auto checked = check_entry_format(*entry, on_disk); !checked) return fail(checked.error());
  if (*trimmed == entry->manifest.title) return *entry;
  if (!carries(on_disk, id)) return fail(unknown(id));
  auto manifest = write_keeping_a_copy_on_carry_failure<Manifest>(
      library.backups_folder, id, entry->path,
      [&](bool lenient) { return rewrite_manifest_title(entry->path, lenient, *trimmed); });
  if (!manifest) return fail(manifest.error());
  fs::path path = entry->path;
  if (path.stem().native() != safe_file_name(*trimmed)) {
    path = free_book_path(own_folder(library, *entry), *trimmed);
    // The file holds the new title already; the entry keeps the old path until the move works.
    if (auto moved = move_no_replace(entry->path, path); !moved) return fail(moved.error());
  }
  *entry = Entry{manifest->id, std::move(path), std::move(*manifest), false, false};
  return write_index_and_answer(library, *entry);
}

Result<Entry> duplicate_book(Library& library, std::string_view id, std::string_view title,
                             std::string_view now) {
  auto trimmed = checked_title(title);
  if (!trimmed) return fail(trimmed.error());
  const Entry* source = find_entry(library, id);
  if (source == nullptr) return fail(unknown(id));
  const auto on_disk = open_book_manifest(source->path);
  if (auto checked = check_entry_format(*source, on_disk); !checked) return fail(checked.error());
  if (!carries(on_disk, id)) return fail(unknown(id));
  const fs::path target = free_book_path(library.root, *trimmed);
  // The fresh id names only the hidden file; the copy's manifest gets another one.
  TemporaryFile copy(library.root / (".duplicating-" + new_id() + ".tmp"));
  std::error_code error;
  fs::copy_file(source->path, copy.path(), fs::copy_options::none, error);
  if (error) return fail(AppError::io(error));
  auto manifest = rewrite_manifest_for_copy(copy.path(), false, *trimmed, now);
  if (!manifest) return fail(manifest.error());
  if (auto moved = copy.move_to(target); !moved) return fail(moved.error());
  library.books.push_back(Entry{manifest->id, target, std::move(*manifest), false, false});
  return write_index_and_answer(library, library.books.back());
}

Result<BookSnapshot> open_book(const Library& library, std::string_view id) {
  const Entry* entry = find_entry(library, id);
  if (entry == nullptr) return fail(unknown(id));
  auto book = read_book_snapshot(entry->path);
  if (!book) return fail(book.error());
  if (book->manifest.id != id) return fail(unknown(id));
  return book;
}

void keep_opening_copy(const fs::path& backups, std::string_view id, const fs::path& book,
                       const fs::path& journal) {
  if (auto copy = scan_backups(backups, id, book); !copy) {
    fmt::print(stderr, "backup of book {} failed: {}\n", id, copy.error().display());
  }
  if (auto copy = backup_journal(backups, id, journal); !copy) {
    fmt::print(stderr, "backup of the crash journal of book {} failed: {}\n", id,
               copy.error().display());
  }
}

Result<Entry> save_book(Library& library, const Manifest& manifest,
                        std::span<const std::uint8_t> snapshot, std::span<const NamedEntry> named) {
  if (auto checked = check_id(manifest.id); !checked) return fail(checked.error());
  // A file this program wrote with a newer format would be refused by it at the next opening.
  if (manifest.format > kKnownFormat) {
    return fail(AppError::too_new(manifest.format, kKnownFormat));
  }
  Entry* entry = find_entry(library, manifest.id);
  if (entry == nullptr) return fail(unknown(manifest.id));
  const auto on_disk = open_book_manifest(entry->path);
  if (auto checked = check_entry_format(*entry, on_disk); !checked) return fail(checked.error());
  fs::path path = entry->path;
  if (on_disk && on_disk->id != entry->id) {
    // Another book's file lies at the entry's path now; it is left as it is.
    path = free_book_path(own_folder(library, *entry), manifest.title);
    fmt::print(stderr, "book {}: {} holds another book; saving as {}\n", entry->id,
               entry->path.string(), path.string());
  }
  auto written = write_keeping_a_copy_on_carry_failure<void>(
      library.backups_folder, entry->id, path,
      [&](bool lenient) { return write_book_archive(path, manifest, snapshot, named, lenient); });
  if (!written) return fail(written.error());
  *entry = Entry{entry->id, std::move(path), manifest, false, false};
  // The book is saved: library.json only mirrors the entries, and the next scan writes it again.
  // Its failure (a full data folder, say) is told here, not as the book's.
  if (auto indexed = write_library_index(library); !indexed) {
    fmt::print(stderr, "book {}: saved, but library.json could not be written: {}\n", entry->id,
               indexed.error().display());
  }
  return *entry;
}

Result<std::vector<std::string>> entry_names_checked(const Library& library, std::string_view id) {
  const Entry* entry = find_entry(library, id);
  if (entry == nullptr) return fail(unknown(id));
  if (auto checked = check_entry_file(*entry); !checked) return fail(checked.error());
  return list_entry_names(entry->path);
}

Result<Bytes> read_entry_checked(const Library& library, std::string_view id,
                                 std::string_view name) {
  const Entry* entry = find_entry(library, id);
  if (entry == nullptr) return fail(unknown(id));
  if (auto checked = check_entry_file(*entry); !checked) return fail(checked.error());
  return read_book_entry(entry->path, name);
}

}  // namespace tansel::library
