/*
 * Copies a book or its crash journal into a folder named after the book's id, and thins the copies
 * taken at openings. An opening copy takes three steps in order: choose a name later than the
 * other copies of that second, copy, then thin. Age and order come from the file names, not from
 * file times. Book and journal copies share the folder but are listed, numbered and thinned apart
 * by extension. Copies made before a format change or a carry failure have names that the thinning
 * does not recognise, so it leaves them alone.
 */
#include "library/backups.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "core/atomic_file.h"
#include "core/ids.h"
#include "core/timestamps.h"
#include "core/utf8.h"
#include "library/file_names.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;

const std::string kExtension = "." + std::string(kBookExtension);

// The book's own folder, after checking the id; the folders are created when missing.
Result<fs::path> book_folder(const fs::path& backups, std::string_view id) {
  // The id becomes a folder name, so it is checked before anything is created on disk.
  if (auto checked = check_id(id); !checked) return fail(checked.error());
  const fs::path folder = backups / std::string(id);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(AppError::io(error));
  return folder;
}

bool taken(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The first copy carries no number: stem 500 gives "500.tansel" for n = 0 or 1 and "500-2.tansel"
// for n = 2.
fs::path numbered(const fs::path& folder, const std::string& stem, std::uint64_t n,
                  std::string_view extension) {
  if (n <= 1) return folder / fmt::format("{}{}", stem, extension);
  return folder / fmt::format("{}-{}{}", stem, n, extension);
}

// "<stem><extension>", else the first free of "<stem>-<n><extension>" from n = max(2, first).
fs::path free_numbered(const fs::path& folder, const std::string& stem, std::uint64_t first = 1,
                       std::string_view extension = kExtension) {
  fs::path candidate = numbered(folder, stem, first, extension);
  // Starting at 2 or later avoids trying the plain name twice. With first = 1 the names tried are
  // "500", "500-2", "500-3"; with first = 4 they are "500-4", "500-5".
  for (std::uint64_t n = std::max<std::uint64_t>(first + 1, 2); taken(candidate); ++n) {
    candidate = numbered(folder, stem, n, extension);
  }
  return candidate;
}

// Takes the whole text or nothing: empty text, a sign, a space or a value too large for Number
// gives nullopt. As uint32_t, "4294967295" is read and "4294967296" is not.
template <class Number>
std::optional<Number> decimal(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct OpeningCopy {
  std::uint64_t seconds;
  std::uint32_t n;
  fs::path path;
};

// The journal's copies taken at each opening are named and thinned as the book's are.
const std::string kJournalExtension = ".journal";

// "<seconds><extension>" (n = 1) or "<seconds>-<n><extension>"; any other name is not an
// opening copy.
std::optional<OpeningCopy> opening_copy(const fs::path& path, const std::string& extension) {
  const std::string name = path.filename().native();
  if (!is_valid_utf8(name) || !name.ends_with(extension)) return std::nullopt;
  const std::string_view stem(name.data(), name.size() - extension.size());
  // Without a dash this is npos, and substr then takes the whole stem. "500" gives (500, 1) and
  // "500-3" gives (500, 3), while "500-3-1" is refused because "3-1" is not a decimal number.
  const std::size_t dash = stem.find('-');
  const auto seconds = decimal<std::uint64_t>(stem.substr(0, dash));
  if (!seconds) return std::nullopt;
  if (dash == std::string_view::npos) return OpeningCopy{*seconds, 1, path};
  const auto n = decimal<std::uint32_t>(stem.substr(dash + 1));
  if (!n) return std::nullopt;
  return OpeningCopy{*seconds, *n, path};
}

Result<std::vector<OpeningCopy>> opening_copies(const fs::path& folder,
                                                const std::string& extension) {
  std::vector<OpeningCopy> copies;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (auto copy = opening_copy(it->path(), extension)) copies.push_back(std::move(*copy));
  }
  // A listing that broke off is an error, not a shorter list: numbering and thinning both depend
  // on seeing the copies that are there.
  if (error) return fail(AppError::io(error));
  return copies;
}

// The name of a new opening copy: its (seconds, n) must come after every copy of the same
// second, even when thinning has freed a lower number, or the thinning would take the new copy
// for the oldest of its second and remove it at once.
Result<fs::path> new_opening_copy_path(const fs::path& folder, std::uint64_t now,
                                       const std::string& extension) {
  auto copies = opening_copies(folder, extension);
  if (!copies) return fail(copies.error());
  // Stays 0 when this second has no copy yet, which leads to the plain name. With "500" and
  // "500-3" present it becomes 3 and the new copy is "500-4", although "500-2" is free.
  std::uint64_t highest = 0;
  for (const OpeningCopy& copy : *copies) {
    if (copy.seconds == now) highest = std::max<std::uint64_t>(highest, copy.n);
  }
  return free_numbered(folder, std::to_string(now), highest + 1, extension);
}

// Beyond the ten newest, keeps only the newest copy of each UTC day younger than 30 days.
Result<void> thin_opening_copies(const fs::path& folder, std::uint64_t now,
                                 const std::string& extension) {
  auto listed = opening_copies(folder, extension);
  if (!listed) return fail(listed.error());
  std::vector<OpeningCopy>& copies = *listed;
  std::error_code error;
  // Newest first. The numbers are compared as numbers, so "500-10" comes before "500-9", which a
  // comparison of names would turn round.
  std::sort(copies.begin(), copies.end(), [](const OpeningCopy& a, const OpeningCopy& b) {
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.n > b.n;
  });
  for (std::size_t k = kNewestBackupsKept; k < copies.size(); ++k) {
    // A copy dated after now, as when the clock was set back, counts as age 0; the unsigned
    // subtraction would otherwise wrap to a huge age and remove it.
    const std::uint64_t age = now > copies[k].seconds ? now - copies[k].seconds : 0;
    // Dividing by 86,400 numbers the UTC days: 86,399 is day 0 and 86,400 is day 1. The neighbour
    // may be one of the ten newest or already removed; either way a newer copy of that day came
    // before this one. The index k - 1 is valid because k starts at 10.
    const bool same_day = copies[k].seconds / 86'400 == copies[k - 1].seconds / 86'400;
    // A copy of exactly 30 days is no longer kept, since its age must be below 2,592,000 seconds.
    if (!same_day && age < kBackupMaxAgeSeconds) continue;
    fs::remove(copies[k].path, error);
    if (error) return fail(AppError::io(error));
  }
  return {};
}

Result<fs::path> copy_to(const fs::path& book, const fs::path& target) {
  if (auto copied = copy_via_temp(book, target); !copied) return fail(copied.error());
  return target;
}

}  // namespace

Result<fs::path> scan_backups(const fs::path& backups, std::string_view id, const fs::path& book) {
  return scan_backups_at(backups, id, book, now_seconds());
}

Result<fs::path> scan_backups_at(const fs::path& backups, std::string_view id, const fs::path& book,
                                 std::uint64_t now) {
  auto folder = book_folder(backups, id);
  if (!folder) return fail(folder.error());
  const auto target = new_opening_copy_path(*folder, now, kExtension);
  if (!target) return fail(target.error());
  // Copying before thinning means that a failed copy costs no older one.
  auto copy = copy_to(book, *target);
  if (!copy) return copy;
  // A failed removal ends the backup with its error; the new copy stays.
  if (auto thinned = thin_opening_copies(*folder, now, kExtension); !thinned) {
    return fail(thinned.error());
  }
  return copy;
}

Result<fs::path> backup_before_format(const fs::path& backups, std::string_view id,
                                      std::uint32_t schema, const fs::path& book) {
  auto folder = book_folder(backups, id);
  if (!folder) return fail(folder.error());
  const fs::path target = *folder / fmt::format("before-format-{}{}", schema, kExtension);
  // The copy taken before the first attempt at this migration is the one worth keeping.
  if (taken(target)) return target;
  return copy_to(book, target);
}

Result<fs::path> backup_before_carry_failure(const fs::path& backups, std::string_view id,
                                             const fs::path& book) {
  return backup_before_carry_failure_at(backups, id, book, now_seconds());
}

Result<fs::path> backup_before_carry_failure_at(const fs::path& backups, std::string_view id,
                                                const fs::path& book, std::uint64_t now) {
  auto folder = book_folder(backups, id);
  if (!folder) return fail(folder.error());
  return copy_to(book, free_numbered(*folder, fmt::format("before-carry-failure-{}", now)));
}

Result<std::optional<fs::path>> backup_journal(const fs::path& backups, std::string_view id,
                                               const fs::path& journal) {
  return backup_journal_at(backups, id, journal, now_seconds());
}

Result<std::optional<fs::path>> backup_journal_at(const fs::path& backups, std::string_view id,
                                                  const fs::path& journal, std::uint64_t now) {
  // Checked here although book_folder checks it too, because a missing or empty journal returns
  // before that call. Such a journal also leaves no new folder behind.
  if (auto checked = check_id(id); !checked) return fail(checked.error());
  std::error_code error;
  const std::uintmax_t size = fs::file_size(journal, error);
  if (error == std::errc::no_such_file_or_directory || (!error && size == 0)) {
    return std::optional<fs::path>();
  }
  // Another failure, such as denied access, is told to the caller and not taken for a journal with
  // nothing to copy.
  if (error) return fail(AppError::io(error));
  auto folder = book_folder(backups, id);
  if (!folder) return fail(folder.error());
  const auto target = new_opening_copy_path(*folder, now, kJournalExtension);
  if (!target) return fail(target.error());
  auto copy = copy_to(journal, *target);
  if (!copy) return fail(copy.error());
  if (auto thinned = thin_opening_copies(*folder, now, kJournalExtension); !thinned) {
    return fail(thinned.error());
  }
  return std::optional<fs::path>(std::move(*copy));
}

Result<fs::path> backups_dir(const fs::path& backups, std::string_view id) {
  return book_folder(backups, id);
}

Result<void> remove_book_dir(const fs::path& base, std::string_view id) {
  // Must come first, since the removal takes everything below the path built from this id.
  if (auto checked = check_id(id); !checked) return checked;
  std::error_code error;
  fs::remove_all(base / std::string(id), error);
  if (error && error != std::errc::no_such_file_or_directory) return fail(AppError::io(error));
  return {};
}

}  // namespace tansel::library
