// Book file names made from titles.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tansel::library {

inline constexpr std::string_view kBookExtension = "tansel";

// Every character a Windows file name may not hold becomes one space.
std::string replace_unsafe_chars(std::string_view text);

// A non-empty file name without extension, at most 80 characters, short enough in bytes that
// the hidden ".<name>.tansel.writing" sibling still fits a 255-byte file name.
std::string safe_file_name(std::string_view title);

// The first of "<name>.tansel", "<name> 2.tansel", ... in `folder` at which nothing exists.
std::filesystem::path free_book_path(const std::filesystem::path& folder, std::string_view title);

}  // namespace tansel::library
