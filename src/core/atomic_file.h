// Whole-file replacement through a hidden sibling, so no reader ever sees a half-written file.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"

namespace tansel {

using Bytes = std::vector<std::uint8_t>;

// ".<name>.writing" beside the target.
std::filesystem::path writing_path(const std::filesystem::path& target);

// Writes the bytes to the sibling, flushes it, renames it over the target and flushes the
// folder. On failure the sibling is removed and the target is untouched.
Result<void> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
Result<void> write_atomic(const std::filesystem::path& target, std::string_view text);

// Makes the target an exact copy of the source, streaming, through the target's sibling.
Result<void> copy_via_temp(const std::filesystem::path& source,
                           const std::filesystem::path& target);

// Writes each part preceded by its length (u32 little-endian), atomically.
Result<void> write_parts(const std::filesystem::path& target, const std::vector<Bytes>& parts);

// Renames, or across file systems copies (checked against the source's size), then removes the
// source.
Result<void> move_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Flushes a folder's entries (after a rename or a creation inside it) to stable storage.
Result<void> sync_folder(const std::filesystem::path& folder);

}  // namespace tansel
