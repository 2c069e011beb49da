// Book file names made from titles.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tansel::library {

inline constexpr std::string_view kBookExtension = "tansel";

// Every character a Windows file name may not hold becomes one space.
std::string replace_unsafe_chars(std::string_view text);

// The most characters a name keeps, and the most bytes: the bytes leave room within a 255-byte
// file name for a " <n>" suffix, an extension and the hidden ".<file>.writing" sibling.
inline constexpr std::size_t kMaxNameChars = 80;
inline constexpr std::size_t kMaxNameBytes = 200;

// A non-empty file name without extension, at most 80 characters and 200 bytes of UTF-8, cut
// at a character boundary.
std::string safe_file_name(std::string_view title);

// The first of "<name>.tansel", "<name> 2.tansel", ... in `folder` at which nothing exists.
std::filesystem::path free_book_path(const std::filesystem::path& folder, std::string_view title);

}  // namespace tansel::library
