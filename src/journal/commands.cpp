/*
 * Runs append, read and trim on a book's journal, each under that book's lock. All of them go
 * through `locked`, which checks the id, takes the mutex and only then calls the work. Callers
 * must share one `BookLocks`, or commands on the same book could overlap.
 */
#include "journal/commands.h"

#include <algorithm>
#include <mutex>

#include "core/ids.h"
#include "journal/entries.h"
#include "journal/journal_file.h"

namespace tansel::journal {
namespace {

// A header value travels as visible ASCII, spaces and tabs only.
bool is_header_text(std::string_view value) {
  // An empty value passes this test and is left to the id check.
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

// Runs `body` under the book's lock; an id that names no book gets no lock made for it.
template <typename Body>
auto locked(BookLocks& locks, std::string_view id, Body body) -> decltype(body()) {
  if (auto valid = check_plain_id(id); !valid) return fail(valid.error());
  // `of` has released its own guard by the time this waits, so a slow command delays only its own
  // book. The mutex is not recursive: `body` must not call another command for the same id.
  std::scoped_lock hold(locks.of(id));
  return body();
}

}  // namespace

Result<void> journal_append(BookLocks& locks, const std::filesystem::path& journal_folder,
                            std::optional<std::string_view> book_id_header,
                            std::span<const std::uint8_t> body) {
  if (!book_id_header || !is_header_text(*book_id_header)) {
    return fail(AppError::bad_request("missing header book-id"));
  }
  const std::string_view id = *book_id_header;
  return locked(locks, id, [&] { return journal_append_entry(journal_folder, id, body); });
}

Result<Bytes> journal_read(BookLocks& locks, const std::filesystem::path& journal_folder,
                           std::string_view id) {
  return locked(locks, id, [&]() -> Result<Bytes> {
    auto entries = journal_read_entries(journal_folder, id);
    if (!entries) return fail(entries.error());
    return encode_journal_entries(*entries);
  });
}

Result<void> journal_trim(BookLocks& locks, const std::filesystem::path& journal_folder,
                          std::string_view id, std::uint64_t count) {
  return locked(locks, id, [&] { return journal_trim_entries(journal_folder, id, count); });
}

}  // namespace tansel::journal
