/*
 * Locates a ZIP file's central directory from the end of the file, turns it into records, and
 * overwrites an entry's date and time in place. The search yields an offset, a size and an entry
 * count, from the ZIP64 end record where the plain one has no room for them; the reader then walks
 * that many records through one buffer. Each record keeps the file offsets that the stamp writer
 * needs later, so it holds only for a file with the same layout as the one it was read from.
 * Lengths are checked before fields are read, since the integer helpers do no checking of their
 * own.
 */
#include "archive/zip_directory.h"

#include <algorithm>
#include <array>
#include <span>

namespace tansel::archive {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// Far beyond the directory of any book (at most 256 entries are written).
constexpr std::uint64_t kMaxDirectoryBytes = 64u << 20;
// Where the time field lies; the date follows it.
constexpr std::uint64_t kCentralTimeAt = 12;
constexpr std::uint64_t kLocalTimeAt = 10;

// Works from the last byte, the most significant, to the first, whatever the host's byte order:
// the bytes 50 4B 01 02 give 0x02014b50. At most eight bytes fit the result.
std::uint64_t little_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// Like its two siblings, it needs the whole field to lie inside the span: `subspan` does not
// check, so callers test the length first.
std::uint16_t u16(std::span<const std::uint8_t> at, std::size_t offset) {
  return static_cast<std::uint16_t>(little_endian(at.subspan(offset, 2)));
}
std::uint32_t u32(std::span<const std::uint8_t> at, std::size_t offset) {
  return static_cast<std::uint32_t>(little_endian(at.subspan(offset, 4)));
}
std::uint64_t u64(std::span<const std::uint8_t> at, std::size_t offset) {
  return little_endian(at.subspan(offset, 8));
}

AppError damaged(std::string_view what) {
  return AppError::zip("the central directory " + std::string(what));
}

// Exactly `length` bytes at `offset`, else Zip.
Result<std::vector<std::uint8_t>> read_exactly(const platform::FileHandle& file,
                                               std::uint64_t offset, std::uint64_t length) {
  // The buffer is allocated before anything is read, so callers keep `length` bounded: the tail is
  // at most 65,557 bytes, the ZIP64 records have fixed sizes, and the directory is held to its
  // limit.
  std::vector<std::uint8_t> bytes(length);
  auto got = file.read_at(offset, bytes);
  if (!got) return fail(got.error());
  if (*got != length) return fail(damaged("runs past the end of the file"));
  return bytes;
}

struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// The end record is the last one whose comment reaches exactly the end of the file.
Result<DirectoryPlace> find_directory(const platform::FileHandle& file) {
  auto size = file.size();
  if (!size) return fail(size.error());
  if (*size < kEndSize) return fail(damaged("is missing"));
  // The comment's length is a 16-bit field, so the end record cannot start earlier than 22 +
  // 65,535 bytes before the end of the file.
  const std::uint64_t tail_length = std::min<std::uint64_t>(*size, kEndSize + kMaxComment);
  const std::uint64_t tail_start = *size - tail_length;
  auto tail = read_exactly(file, tail_start, tail_length);
  if (!tail) return fail(tail.error());
  // Starts at the last place where a whole end record fits and goes backwards: in a tail of 100
  // bytes the first `at` is 78.
  for (std::size_t at = tail->size() - kEndSize + 1; at-- > 0;) {
    const std::span<const std::uint8_t> end(tail->data() + at, kEndSize);
    // A signature that merely occurs inside the comment is passed over unless its own comment
    // length also fits: in a tail of 100 bytes, a match at 70 must state a comment of 8 bytes.
    if (u32(end, 0) != kEndSignature || at + kEndSize + u16(end, 20) != tail->size()) continue;
    DirectoryPlace place{u32(end, 16), u32(end, 12), u16(end, 10)};
    // A field filled with ones says that the real value is in the ZIP64 end record. One such field
    // is enough, and all three values are then taken from there.
    const bool zip64 =
        place.entries == 0xFFFF || place.size == 0xFFFFFFFF || place.offset == 0xFFFFFFFF;
    if (!zip64) return place;
    const std::uint64_t end_offset = tail_start + at;
    if (end_offset < kZip64LocatorSize) return fail(damaged("has no ZIP64 locator"));
    // The locator lies directly before the end record; its field at 8 gives the offset of the
    // ZIP64 end record.
    auto locator = read_exactly(file, end_offset - kZip64LocatorSize, kZip64LocatorSize);
    if (!locator) return fail(locator.error());
    if (u32(*locator, 0) != kZip64LocatorSignature) return fail(damaged("has no ZIP64 locator"));
    auto end64 = read_exactly(file, u64(*locator, 8), kZip64EndSize);
    if (!end64) return fail(end64.error());
    if (u32(*end64, 0) != kZip64EndSignature) return fail(damaged("has no ZIP64 end record"));
    return DirectoryPlace{u64(*end64, 48), u64(*end64, 40), u64(*end64, 32)};
  }
  return fail(damaged("is missing"));
}

// The local header's offset from the ZIP64 extra field, which lists the values that did not fit
// their fields in their order: uncompressed size, compressed size, local header offset.
std::optional<std::uint64_t> zip64_local_offset(std::span<const std::uint8_t> extra,
                                                bool has_uncompressed, bool has_compressed) {
  // Each extra field is a two-byte id, a two-byte length and then the data. A field that claims
  // more than is left ends the search without a result.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = u16(extra, at);
    const std::uint16_t length = u16(extra, at + 2);
    if (at + 4 + length > extra.size()) break;
    if (id == kZip64ExtraId) {
      // Only values that did not fit are listed, so the offset's place depends on the two sizes.
      // With both present it lies 16 bytes into the data, at `at` + 20, and the field must be at
      // least 24 bytes long.
      const std::size_t skip = (has_uncompressed ? 8 : 0) + (has_compressed ? 8 : 0);
      if (skip + 8 > length) break;
      return u64(extra, at + 4 + skip);
    }
    at += 4 + length;
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<CentralRecord>> read_central_directory(const platform::FileHandle& file) {
  auto place = find_directory(file);
  if (!place) return fail(place.error());
  // Checked before the directory is read, because the size comes from the file and decides how
  // much memory is allocated.
  if (place->size > kMaxDirectoryBytes) return fail(damaged("is too large"));
  auto directory = read_exactly(file, place->offset, place->size);
  if (!directory) return fail(directory.error());
  const std::span<const std::uint8_t> bytes(*directory);
  std::vector<CentralRecord> records;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < place->entries; ++i) {
    // `at` never passes the end, since each record's total was checked before it was added, so the
    // subtraction cannot wrap. Every round uses up at least 46 bytes or fails, which also bounds
    // the loop when the stated entry count is far too high.
    if (bytes.size() - at < kCentralSize || u32(bytes, at) != kCentralSignature) {
      return fail(damaged("holds a damaged record"));
    }
    const auto record = bytes.subspan(at);
    const std::size_t name_length = u16(record, 28);
    const std::size_t extra_length = u16(record, 30);
    const std::size_t comment_length = u16(record, 32);
    const std::size_t total = kCentralSize + name_length + extra_length + comment_length;
    if (record.size() < total) return fail(damaged("holds a damaged record"));
    CentralRecord read;
    const auto name = record.subspan(kCentralSize, name_length);
    read.raw_name.assign(name.begin(), name.end());
    read.stamp = DosStamp{u16(record, 12), u16(record, 14)};
    // Made relative to the file, not to the buffer, because the stamp is written to the file
    // itself.
    read.record_offset = place->offset + at;
    read.local_header_offset = u32(record, 42);
    if (read.local_header_offset == 0xFFFFFFFF) {
      const auto offset =
          zip64_local_offset(record.subspan(kCentralSize + name_length, extra_length),
                             u32(record, 24) == 0xFFFFFFFF, u32(record, 20) == 0xFFFFFFFF);
      if (!offset) return fail(damaged("holds a damaged ZIP64 field"));
      read.local_header_offset = *offset;
    }
    records.push_back(std::move(read));
    at += total;
  }
  return records;
}

Result<void> write_dos_stamp(platform::FileHandle& file, const CentralRecord& record,
                             DosStamp stamp) {
  // Low byte first, time before date: a time of 0x6A2F is stored as 2F 6A.
  const std::array<std::uint8_t, 4> fields = {
      static_cast<std::uint8_t>(stamp.time), static_cast<std::uint8_t>(stamp.time >> 8),
      static_cast<std::uint8_t>(stamp.date), static_cast<std::uint8_t>(stamp.date >> 8)};
  // The stamp is stored twice in a ZIP file, and both copies are written. A failure here returns
  // before the local header is touched.
  if (auto written = file.write_at(record.record_offset + kCentralTimeAt, fields); !written) {
    return written;
  }
  return file.write_at(record.local_header_offset + kLocalTimeAt, fields);
}

}  // namespace tansel::archive
