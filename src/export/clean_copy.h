// The clean copy: a new book file in the library's Exports folder, written from the manifest and
// the history-free snapshot that the front end prepared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/app_error.h"
#include "library/records.h"

namespace tansel::exports {

// Checks the manifest (a title that is not blank, a format this program reads, a safe id) and
// writes `Exports/<safe title>.tansel` below the library root. An existing file of that name is
// never replaced: the copy takes the next free name (" 2", " 3" … before the extension), so
// writing done in an earlier copy opened as a book is not lost. Answers the written path.
Result<std::filesystem::path> export_book_copy(const std::filesystem::path& library_root,
                                               const library::Manifest& manifest,
                                               std::span<const std::uint8_t> snapshot);

}  // namespace tansel::exports
