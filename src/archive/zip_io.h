// Thin RAII and error helpers over libzip, shared by the book file reader and writer and the
// manuscript packages.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "platform/file_io.h"

namespace tansel::archive {

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

std::string zip_error_text(zip_t* archive);
std::string zip_error_text(int code);

// Reads an archive from an open file, which it takes over. A failure is Zip.
Result<ZipHandle> zip_from_file(platform::FileHandle file);
// Opens the file (a failure is Io), then reads it as an archive.
Result<ZipHandle> open_zip(const std::filesystem::path& path);

// Why reading an entry stopped: opening it (a lookup or format failure) or reading its data.
struct EntryReadFailure {
  bool at_open;
  std::string message;
};

// Reads an entry's data up to its end or until `limit` bytes, into `out` when given (sized
// first for `size_hint` bytes); answers the number of bytes read. `flags` ZIP_FL_COMPRESSED
// reads the raw data.
tl::expected<std::uint64_t, EntryReadFailure> read_entry_data(zip_t* archive, zip_uint64_t index,
                                                              zip_flags_t flags,
                                                              std::uint64_t limit,
                                                              std::uint64_t size_hint, Bytes* out);

// A new archive whose bytes go straight into a file (the hidden sibling), so that the caller
// flushes and renames it itself.
class ZipSink {
 public:
  explicit ZipSink(platform::FileHandle& file);
  ZipSink(const ZipSink&) = delete;
  ZipSink& operator=(const ZipSink&) = delete;
  ~ZipSink();

  Result<ZipHandle> open_archive();
  // The file's own failure behind the archive's "Write error" (a full disk, say), when a
  // write or a seek of the file failed.
  const std::optional<AppError>& file_failure() const { return file_failure_; }

 private:
  static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);
  zip_int64_t write(const void* data, zip_uint64_t length);

  zip_int64_t failed(int zip_code, AppError failure);

  platform::FileHandle& file_;
  zip_error_t error_;
  std::optional<AppError> file_failure_;
};

}  // namespace tansel::archive
