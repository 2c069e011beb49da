// The trash folder: per trashed book its file `<id>.tansel` and its record `<id>.json`; the
// record's written and read forms, the scan that finds trashed books and the listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "library/records.h"

namespace tansel::trash {

// 30 days of 86,400 seconds: how long a book stays in the trash.
inline constexpr std::uint64_t kKeptSeconds = 2'592'000;
inline constexpr std::uint64_t kDaySeconds = 86'400;
// The largest record read: a manifest (at most 1 MiB in a book) and four short fields.
inline constexpr std::uint64_t kMaxRecordBytes = 2 << 20;

struct Record {
  std::string id;
  std::string title;
  std::filesystem::path original_path;
  std::string trashed_at;
  library::Manifest manifest;

  bool operator==(const Record&) const = default;
};

struct TrashItem {
  std::string id;
  std::string title;
  library::Manifest manifest;
  std::string trashed_at;
  std::uint64_t days_left = 0;

  bool operator==(const TrashItem&) const = default;
};

// `<id>.tansel` and `<id>.json` in the trash folder.
std::filesystem::path book_file_in(const std::filesystem::path& trash_folder, std::string_view id);
std::filesystem::path record_file_in(const std::filesystem::path& trash_folder,
                                     std::string_view id);

// Two-space pretty JSON with no final line break. Fails with Json "path contains invalid UTF-8
// characters" when the original path is not Unicode text.
Result<std::string> write_record(const Record& record);
// An object with the five keys (each once) or an array of the five values in order.
Result<Record> parse_record(std::string_view text);
// The record stored in a file, read as every data file is (never through a link, never from
// anything but a regular file, at most kMaxRecordBytes).
Result<Record> read_record_at(const std::filesystem::path& path);

// The seconds since 1970 of a `trashedAt`, 0 when it is not a back-end timestamp.
std::uint64_t trashed_seconds(std::string_view trashed_at);
// Whole days left before the purge, rounded up; 0 once the 30 days are over.
std::uint64_t days_left(std::string_view trashed_at, std::uint64_t now);

// The records whose book file lies beside them, in the folder's listing order; empty when the
// folder cannot be listed. Changes nothing in the folder.
std::vector<Record> scan_trash(const std::filesystem::path& trash_folder);

// The items, newest trashed first, then by id.
std::vector<TrashItem> list_trash(const std::filesystem::path& trash_folder, std::uint64_t now);
// Compact JSON, no white space.
std::string serialize_trash_items(const std::vector<TrashItem>& items);

}  // namespace tansel::trash
