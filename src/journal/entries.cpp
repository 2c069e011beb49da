/*
 * Turns updates into length-prefixed entries and back. Encoding checks sizes against the 32-bit
 * limit before a length is narrowed, and one helper lays out entries for both the journal and the
 * read answer. Decoding does not fail: it reports the complete entries and where they end, so that
 * the caller can cut off the rest.
 */
#include "journal/entries.h"

#include <fmt/format.h>

#include <limits>

namespace tansel::journal {
namespace {

std::uint32_t read_length(std::span<const std::uint8_t> at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void append_entry(Bytes& out, std::span<const std::uint8_t> update) {
  const auto length = encode_entry_length(update.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), update.begin(), update.end());
}

}  // namespace

Result<void> check_update_size(std::size_t size) {
  if (size > max_update_size) {
    return fail(AppError::bad_request(
        fmt::format("an update of {} bytes is too large for the crash journal", size)));
  }
  return {};
}

// The cast drops higher bits without a check, so callers test the size first. 300 gives the bytes
// 44, 1, 0, 0.
std::array<std::uint8_t, 4> encode_entry_length(std::size_t size) {
  const auto value = static_cast<std::uint32_t>(size);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Result<Bytes> encode_journal_entry(std::span<const std::uint8_t> update) {
  if (auto fits = check_update_size(update.size()); !fits) return fail(fits.error());
  Bytes entry;
  entry.reserve(4 + update.size());
  append_entry(entry, update);
  return entry;
}

Result<Bytes> encode_journal_entries(const std::vector<Bytes>& entries) {
  if (entries.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(AppError::bad_request(
        fmt::format("the crash journal holds {} updates, too many to answer", entries.size())));
  }
  // Entries of 3 and 5 bytes give 4 + 7 + 9 = 20, reserved in one step.
  std::size_t total = 4;
  for (const auto& entry : entries) {
    if (auto fits = check_update_size(entry.size()); !fits) return fail(fits.error());
    total += 4 + entry.size();
  }
  Bytes answer;
  answer.reserve(total);
  const auto count = encode_entry_length(entries.size());
  answer.insert(answer.end(), count.begin(), count.end());
  for (const auto& entry : entries) append_entry(answer, entry);
  return answer;
}

DecodedJournal decode_journal(std::span<const std::uint8_t> file) {
  DecodedJournal journal;
  std::size_t offset = 0;
  while (file.size() - offset >= 4) {
    const std::uint64_t length = read_length(file.subspan(offset, 4));
    // Subtracting keeps a huge length from overflowing a sum. With 10 bytes and a first length of
    // 2, offset becomes 6; a next length of 3 exceeds 10 - 6 - 4 = 0 and ends the walk.
    if (length > file.size() - offset - 4) break;
    const auto update = file.subspan(offset + 4, static_cast<std::size_t>(length));
    journal.entries.emplace_back(update.begin(), update.end());
    offset += 4 + update.size();
  }
  journal.complete_length = offset;
  return journal;
}

}  // namespace tansel::journal
