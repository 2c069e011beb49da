/*
 * Runs the steps from a model to a laid-out book, and from that shared, unchanging book to a PDF
 * file or the SVG of one page.
 */
#include "export/typeset.h"

#include "export/book_template.h"
#include "export/layout/paragraph_cache.h"
#include "export/pdf/pdf_writer.h"
#include "export/svg/svg_writer.h"

namespace tansel::exports {

Result<std::shared_ptr<const LaidOutBook>> compile_book(const ExportModel& model) {
  // A refused model returns here, so neither the layout nor the eviction from the cache runs.
  if (model.format != kExportModelFormat) {
    return fail(AppError::bad_request(unreadable_format_text(model.format)));
  }
  auto laid_out = std::make_shared<const LaidOutBook>(lay_out_book(model));
  layout::ParagraphCache::shared().evict(kParagraphCacheMaxAge);
  return laid_out;
}

Result<std::string> export_pdf(const LaidOutBook& book) {
  return pdf::write_pdf(book);
}

Result<std::string> export_page_svg_text(const LaidOutBook& book, std::size_t index) {
  return svg::write_svg(book.pages.at(index));
}

}  // namespace tansel::exports
