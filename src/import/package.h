// Recognising a ZIP package as a DOCX or an ODT and unpacking the XML parts its readers need.
#pragma once

#include <zip.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/app_error.h"
#include "import/document_name.h"
#include "import/imported_document.h"

namespace tansel::imports {

// The first 256 KiB of the entry at `index`, decoded as UTF-8 with each broken sequence
// replaced; an entry that cannot be opened or read is the refusal corrupt.
Result<std::string> zip_entry_text(zip_t* archive, zip_uint64_t index);

// A DOCX or an ODT with its kept parts; every other package is refused (pages, unsupported),
// and so is one that cannot be read (corrupt), is too large (tooLarge) or is an encrypted ODT.
Result<ImportedDocument> read_package(std::span<const std::uint8_t> bytes,
                                      const DocumentName& name);

}  // namespace tansel::imports
