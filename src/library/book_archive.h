// The book file: a ZIP archive of a type marker, the manifest, the document snapshot, named
// entries, and every other entry of the old file carried over unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "library/records.h"

struct zip;

namespace tansel::library {

inline constexpr std::string_view kMimetype = "application/x-tansel";
inline constexpr std::string_view kMimetypeEntry = "mimetype";
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kSnapshotEntry = "book.loro";

inline constexpr std::size_t kMaxArchiveEntries = 256;
inline constexpr std::uint64_t kMaxEntryBytes = 268'435'456;
inline constexpr std::uint64_t kMaxArchiveBytes = 1'073'741'824;
// The type marker and the manifest are small; a larger one is damage, not a book.
inline constexpr std::uint64_t kMaxSmallEntryBytes = 1 << 20;

struct ArchiveEntry {
  std::string name;
  std::span<const std::uint8_t> data;  // borrowed: must outlive the write
  bool stored = true;                  // false: deflate at level 6
};

struct CarryOptions {
  std::function<bool(std::string_view)> keep_entry;
  std::size_t max_entries = kMaxArchiveEntries;
  std::uint64_t max_total = kMaxArchiveBytes;
  std::uint64_t max_entry = kMaxEntryBytes;
  // Lenient: an old entry that cannot be kept is left out with a line on standard error.
  // Strict: the write stops with CarryFailed.
  bool lenient = false;
};

// A book file opened for reading, its type marker checked.
class BookArchive {
 public:
  struct Discard {
    void operator()(zip* archive) const;
  };

  explicit BookArchive(std::unique_ptr<zip, Discard> archive) : archive_(std::move(archive)) {}
  zip* get() const { return archive_.get(); }

 private:
  std::unique_ptr<zip, Discard> archive_;
};

struct BookSnapshot {
  Manifest manifest;
  Bytes snapshot;
};

// False for the three fixed entry names, true for any other.
bool keep_extra_entry(std::string_view name);
// "journals/<id>.loro" with a safe id of at most 64 characters, else BadRequest
// "invalid entry name {name}".
Result<void> check_entry_name(std::string_view name);

Result<BookArchive> open_book_archive(const std::filesystem::path& path);
Result<Manifest> read_book_manifest(const BookArchive& archive);
// No format check: the library scan marks a newer book instead of refusing it.
Result<Manifest> open_book_manifest(const std::filesystem::path& path);
// TooNew for a format above the known one.
Result<Manifest> read_manifest_checked(const std::filesystem::path& path);
// The manifest (format checked first), then the snapshot.
Result<BookSnapshot> read_book_snapshot(const std::filesystem::path& path);
Result<Bytes> read_book_entry(const std::filesystem::path& path, std::string_view name);
// The valid named-entry names, sorted by bytes, without duplicates.
Result<std::vector<std::string>> list_entry_names(const std::filesystem::path& path);

// Writes the entries in order to the hidden sibling, then (with carry options) the old file's
// other entries raw, flushes and renames over the target. On failure the target is untouched.
// A link at the target is replaced unless `links` follows it (a book listed through a link).
Result<void> write_archive_atomic(const std::filesystem::path& path,
                                  std::span<const ArchiveEntry> entries,
                                  const std::optional<CarryOptions>& carry,
                                  LinkAtTarget links = LinkAtTarget::Replace);

// A new book file of the three fixed entries, without carrying or limits.
Result<void> create_book_archive(const std::filesystem::path& path, const Manifest& manifest,
                                 std::span<const std::uint8_t> snapshot);

using NamedEntry = std::pair<std::string, std::span<const std::uint8_t>>;

// Saves a book over its file, carrying the old file's other entries within the limits; a book
// file that is a link keeps being one, and the file it names receives the writing.
Result<void> write_book_archive(const std::filesystem::path& path, const Manifest& manifest,
                                std::span<const std::uint8_t> snapshot,
                                std::span<const NamedEntry> named, bool lenient);

// Sets the title and nothing else; answers the new manifest.
Result<Manifest> rewrite_manifest_title(const std::filesystem::path& path, bool lenient,
                                        std::string_view title);
// A fresh id, the title, createdAt = now, updatedAt one millisecond earlier when it is a text.
Result<Manifest> rewrite_manifest_for_copy(const std::filesystem::path& path, bool lenient,
                                           std::string_view title, std::string_view now);
// A fresh id, in strict mode; for a file found to be a copy of another entry's book.
Result<Manifest> reassign_book_id(const std::filesystem::path& path);

}  // namespace tansel::library
