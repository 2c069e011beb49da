// The crash journal's commands, as the command dispatch calls them. Each takes the journal
// folder of the data folder and runs directly in the command's task, holding the book's lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "journal/book_locks.h"

namespace tansel::journal {

// `journal_append`: the raw body is one update; the header `book-id` names the book (nothing
// when the request has no such header). Answers null once the entry is flushed to disk.
Result<void> journal_append(BookLocks& locks, const std::filesystem::path& journal_folder,
                            std::optional<std::string_view> book_id_header,
                            std::span<const std::uint8_t> body);

// `journal_read` {id}: the raw answer, a u32 count then each entry (u32 length, bytes).
Result<Bytes> journal_read(BookLocks& locks, const std::filesystem::path& journal_folder,
                           std::string_view id);

// `journal_trim` {id, count}: drops the `count` oldest entries. Answers null.
Result<void> journal_trim(BookLocks& locks, const std::filesystem::path& journal_folder,
                          std::string_view id, std::uint64_t count);

}  // namespace tansel::journal
