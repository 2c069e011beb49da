// Copies of a book file kept in the data folder: one per opening (thinned), one before a
// format change, one before a save that cannot keep the old file's other entries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/app_error.h"

namespace tansel::library {

inline constexpr std::size_t kNewestBackupsKept = 10;
inline constexpr std::uint64_t kBackupMaxAgeSeconds = 30 * 86'400;

// Copies the book to "<seconds>.tansel" (or "<seconds>-<n>.tansel") in its folder, then thins
// the opening copies; the first removal that fails is the answer. Answers the copy.
Result<std::filesystem::path> scan_backups(const std::filesystem::path& backups,
                                           std::string_view id, const std::filesystem::path& book);
// The same at a given time, in seconds since 1970.
Result<std::filesystem::path> scan_backups_at(const std::filesystem::path& backups,
                                              std::string_view id,
                                              const std::filesystem::path& book, std::uint64_t now);

// "before-format-<schema>.tansel", made only when no such copy exists yet.
Result<std::filesystem::path> backup_before_format(const std::filesystem::path& backups,
                                                   std::string_view id, std::uint32_t schema,
                                                   const std::filesystem::path& book);

// "before-carry-failure-<seconds>.tansel", or with "-<n>" while the name is taken.
Result<std::filesystem::path> backup_before_carry_failure(const std::filesystem::path& backups,
                                                          std::string_view id,
                                                          const std::filesystem::path& book);
Result<std::filesystem::path> backup_before_carry_failure_at(const std::filesystem::path& backups,
                                                             std::string_view id,
                                                             const std::filesystem::path& book,
                                                             std::uint64_t now);

// Copies the book's crash journal to "<seconds>.journal" (or "<seconds>-<n>.journal") in its
// folder, so that no update is lost when the front end skips one it cannot read and trims the
// journal after the next save. A missing or empty journal needs no copy (nothing is answered).
Result<std::optional<std::filesystem::path>> backup_journal(const std::filesystem::path& backups,
                                                            std::string_view id,
                                                            const std::filesystem::path& journal);
Result<std::optional<std::filesystem::path>> backup_journal_at(const std::filesystem::path& backups,
                                                               std::string_view id,
                                                               const std::filesystem::path& journal,
                                                               std::uint64_t now);

// The order of every save and rename of a book: `write(false)` (strict); when that cannot keep
// the old file's other entries and a backups folder is given, the present file is copied into
// the book's backups folder (its failure is the answer, and nothing is written), a line on
// standard error says so, and `write(true)` (lenient) gives the answer.
template <class T>
Result<T> write_keeping_a_copy_on_carry_failure(
    const std::optional<std::filesystem::path>& backups, std::string_view id,
    const std::filesystem::path& book, const std::function<Result<T>(bool lenient)>& write) {
  auto strict = write(false);
  if (strict || strict.error().kind() != AppError::Kind::CarryFailed || !backups) return strict;
  auto copy = backup_before_carry_failure(*backups, id, book);
  if (!copy) return fail(copy.error());
  std::fprintf(stderr,
               "book %.*s: its other entries could not be kept (%s); the file is kept as %s and "
               "saved without them\n",
               static_cast<int>(id.size()), id.data(), strict.error().detail().c_str(),
               copy->c_str());
  return write(true);
}

// The book's backups folder, created when missing (the caller shows it).
Result<std::filesystem::path> backups_dir(const std::filesystem::path& backups,
                                          std::string_view id);

// Removes the folder named after the id in `base` with all it holds; a missing one is success.
Result<void> remove_book_dir(const std::filesystem::path& base, std::string_view id);

}  // namespace tansel::library
