// Reading and damaging the raw bytes of a ZIP file, to build broken archives from good ones.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tansel::testing {

// Reads a little-endian number of up to four bytes: 2E 01 with width 2 gives 0x012E, or 302. The
// cast to an unsigned byte keeps values above 127 from spreading their sign, and at() throws when
// the file is too short.
inline std::uint32_t get_le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    value |= std::uint32_t{static_cast<std::uint8_t>(bytes.at(at + i))} << (8 * i);
  }
  return value;
}

// Overwrites bytes in place and never lengthens the string, so all other offsets stay valid;
// higher bits that do not fit the width are dropped.
inline void put_le(std::string& bytes, std::size_t at, int width, std::uint32_t value) {
  for (int i = 0; i < width; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

// One record of the central directory, with the offsets of its fields in the file.
struct CentralRecord {
  std::string name;
  std::size_t at;  // of the record's signature
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t dos_time_and_date;
  std::uint32_t crc;
  std::uint32_t compressed_size;
  std::uint32_t external_attributes;
  std::uint32_t local_offset;

  std::size_t method_field() const { return at + 10; }
  // The uncompressed size; the compressed size stands four bytes before it.
  std::size_t size_field() const { return at + 24; }
  std::size_t local_offset_field() const { return at + 42; }
  // The data as stored, still compressed if the method says so.
  std::string raw_data(const std::string& bytes) const {
    return bytes.substr(data_at(bytes), compressed_size);
  }
  // The first byte of the data: past the local header, its name and its extra field.
  std::size_t data_at(const std::string& bytes) const {
    // The lengths come from the local header, since its extra field may differ from the central
    // one. With the header at 0, a name of 8 bytes and no extra field, data starts at 38.
    return local_offset + 30 + get_le(bytes, local_offset + 26, 2) +
           get_le(bytes, local_offset + 28, 2);
  }
};

inline std::vector<CentralRecord> central_records(const std::string& bytes) {
  // The end record stands last, so the search runs from the back.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end of central directory");
  const std::uint32_t count = get_le(bytes, end + 10, 2);
  std::size_t at = get_le(bytes, end + 16, 4);
  std::vector<CentralRecord> records;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t name_length = get_le(bytes, at + 28, 2);
    records.push_back({bytes.substr(at + 46, name_length), at,
                       static_cast<std::uint16_t>(get_le(bytes, at + 8, 2)),
                       static_cast<std::uint16_t>(get_le(bytes, at + 10, 2)),
                       get_le(bytes, at + 12, 4), get_le(bytes, at + 16, 4),
                       get_le(bytes, at + 20, 4), get_le(bytes, at + 38, 4),
                       get_le(bytes, at + 42, 4)});
    // A record is 46 fixed bytes, then name, extra field and comment; skipping any of them would
    // misplace all records after it.
    at += 46 + name_length + get_le(bytes, at + 30, 2) + get_le(bytes, at + 32, 2);
  }
  return records;
}

// If a name occurs twice, the first in directory order is returned.
inline CentralRecord central_record(const std::string& bytes, const std::string& name) {
  for (const CentralRecord& record : central_records(bytes)) {
    if (record.name == name) return record;
  }
  throw std::runtime_error("no entry " + name);
}

// Names come in directory order with repeats kept, so both can be checked.
inline std::vector<std::string> entry_names(const std::string& bytes) {
  std::vector<std::string> names;
  for (const CentralRecord& record : central_records(bytes)) names.push_back(record.name);
  return names;
}

}  // namespace tansel::testing
