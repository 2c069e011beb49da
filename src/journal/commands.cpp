#include "journal/commands.h"

#include <algorithm>

#include "journal/entries.h"
#include "journal/journal_file.h"

namespace tansel::journal {
namespace {

// A header value travels as visible ASCII, spaces and tabs only.
bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

}  // namespace

Result<void> journal_append(const std::filesystem::path& journal_folder,
                            std::optional<std::string_view> book_id_header,
                            std::span<const std::uint8_t> body) {
  if (!book_id_header || !is_header_text(*book_id_header)) {
    return fail(AppError::bad_request("missing header book-id"));
  }
  return journal_append_entry(journal_folder, *book_id_header, body);
}

Result<Bytes> journal_read(const std::filesystem::path& journal_folder, std::string_view id) {
  auto entries = journal_read_entries(journal_folder, id);
  if (!entries) return fail(entries.error());
  return encode_journal_entries(*entries);
}

Result<void> journal_trim(const std::filesystem::path& journal_folder, std::string_view id,
                          std::uint64_t count) {
  return journal_trim_entries(journal_folder, id, count);
}

}  // namespace tansel::journal
