// One crash journal per book: `<id>.journal` in the journal folder, appended in place and
// flushed before an append answers, rewritten atomically by a trim.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::journal {

// The journal file of a book; the id must have passed check_plain_id.
std::filesystem::path journal_path(const std::filesystem::path& folder, std::string_view id);

// Appends one entry and flushes it to stable storage. On failure the file is left exactly as
// it was before the call (a file this call created is removed again).
Result<void> journal_append_entry(const std::filesystem::path& folder, std::string_view id,
                                  std::span<const std::uint8_t> update);

// The complete entries, oldest first; a torn tail is cut off the file first. A book without a
// journal has no entries, and nothing is created for it.
Result<std::vector<Bytes>> journal_read_entries(const std::filesystem::path& folder,
                                                std::string_view id);

// Drops the `count` oldest entries; when none remain the file is removed.
Result<void> journal_trim_entries(const std::filesystem::path& folder, std::string_view id,
                                  std::uint64_t count);

// Removes a book's journal for good; a missing journal is no error.
Result<void> remove_journal(const std::filesystem::path& folder, std::string_view id);

}  // namespace tansel::journal
