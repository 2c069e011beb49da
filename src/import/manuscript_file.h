// Reading a manuscript named by its path: opened without waiting for anyone, and only when it is
// a regular file, so that a named pipe, a device or a socket never holds a pool thread.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/app_error.h"
#include "core/atomic_file.h"

namespace tansel::imports {

// The file's bytes; refused tooLarge when it holds more than `max_bytes`, by its size before
// reading and by what was read (never more than one byte past the limit), as it may grow
// meanwhile. A folder fails as Io ("disk: Is a directory"), as reading one does; anything else
// that is no regular file is refused unsupported before a byte is read. Other processes may
// read, write and remove the file meanwhile.
Result<Bytes> read_manuscript_file(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace tansel::imports
