// The crash journal's byte layout: each entry is a u32 little-endian length, then that many
// bytes; the read answer is a u32 little-endian count, then the entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::journal {

// The longest update a 32-bit length can carry.
inline constexpr std::uint64_t max_update_size = 0xFFFF'FFFFu;

// The largest journal read or grown: a book's largest entry, so that whatever the journal
// holds can still be read back into the book it belongs to.
inline constexpr std::uint64_t max_journal_size = 268'435'456;

// BadRequest when the update does not fit the 32-bit length field.
Result<void> check_update_size(std::size_t size);

// The four length bytes that precede an update of `size` bytes (size must fit 32 bits).
std::array<std::uint8_t, 4> encode_entry_length(std::size_t size);

// One entry: the update's length, then the update.
Result<Bytes> encode_journal_entry(std::span<const std::uint8_t> update);

// The read answer: the count of entries, then each entry.
Result<Bytes> encode_journal_entries(const std::vector<Bytes>& entries);

struct DecodedJournal {
  std::vector<Bytes> entries;
  // Bytes taken by the complete entries; anything after them is a torn tail.
  std::size_t complete_length = 0;
};

// The complete entries from offset 0, stopping at the first length that runs past the end.
DecodedJournal decode_journal(std::span<const std::uint8_t> file);

}  // namespace tansel::journal
