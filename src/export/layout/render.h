// The writers of the laid-out document: PDF (fonts embedded and subset) and SVG (one page).
#pragma once

#include <string>

#include "core/app_error.h"
#include "export/layout/document.h"

namespace tansel::exports::layout {

// The PDF file's bytes; its title and author are the document's.
Result<std::string> write_pdf(const Document& document);

// The SVG text of one page at its own size.
Result<std::string> write_svg(const Page& page);

}  // namespace tansel::exports::layout
