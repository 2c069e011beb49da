// The PDF writer: every page of a laid-out document, fonts embedded and subset, with the
// document's title and author.
#pragma once

#include <string>

#include "core/app_error.h"
#include "export/layout/document.h"

namespace tansel::exports::pdf {

Result<std::string> write_pdf(const layout::Document& document);

}  // namespace tansel::exports::pdf
