// Recognising a manuscript by its first bytes: a package is unpacked, a text decoded, and the
// kinds the front end cannot read are refused with their refusal kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/app_error.h"
#include "import/imported_document.h"

namespace tansel::imports {

// `path_text` is a path or a bare file name; only its last component is used, for the name
// and for the extension, which tells Markdown from text and a Pages file from other packages.
Result<ImportedDocument> read_document(std::span<const std::uint8_t> bytes,
                                       std::string_view path_text);

// Reads the file (a failure is Io; see `read_manuscript_file`), refusing one larger than the
// input limit, then `read_document` with the path as text.
Result<ImportedDocument> read_document_at(const std::filesystem::path& path);

}  // namespace tansel::imports
