// The layout path of the PDF export and the previews: model, template, engine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "export/export_model.h"
#include "export/layout/document.h"

namespace tansel::exports {

using LaidOutBook = layout::Document;

// Lays the model out from memory. Refuses a model format other than 1 before any work. After
// every layout the paragraphs that none of the last three layouts used are dropped from the
// shared paragraph cache.
Result<std::shared_ptr<const LaidOutBook>> compile_book(const ExportModel& model);

// The PDF file of a laid-out book (fonts embedded and subset); the book stays usable.
Result<std::string> export_pdf(const LaidOutBook& book);

// The SVG text of page `index`, which the caller has checked to exist.
Result<std::string> export_page_svg_text(const LaidOutBook& book, std::size_t index);

inline constexpr int kParagraphCacheMaxAge = 3;

}  // namespace tansel::exports
