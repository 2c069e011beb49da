// The ZIP central directory read field by field, for what libzip does not hand over as it is:
// an entry's date and time in their stored form. libzip turns them into local time and back,
// which moves a date that lies in a daylight-saving gap, so the carried entries are given their
// stored bytes again after the new archive is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "platform/file_io.h"

namespace tansel::archive {

// The MS-DOS date and time fields of an entry, as stored.
struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  bool operator==(const DosStamp&) const = default;
};

struct CentralRecord {
  std::string raw_name;  // the stored bytes of the name
  DosStamp stamp;
  std::uint64_t record_offset = 0;        // of the central directory record
  std::uint64_t local_header_offset = 0;  // of the entry's local header
};

// The records in directory order (libzip's index order); Zip when the directory cannot be
// found or runs past the file.
Result<std::vector<CentralRecord>> read_central_directory(const platform::FileHandle& file);

// Writes the stamp into the entry's central record and local header.
Result<void> write_dos_stamp(platform::FileHandle& file, const CentralRecord& record,
                             DosStamp stamp);

}  // namespace tansel::archive
