#include "export/typeset.h"

#include "export/book_template.h"
#include "export/layout/paragraph_cache.h"
#include "export/pdf/pdf_writer.h"
#include "export/svg/svg_writer.h"

namespace tansel::exports {

std::string first_diagnostic_messages(const std::vector<std::string>& messages, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < messages.size() && i < count; ++i) {
    if (i > 0) joined += "; ";
    joined += messages[i];
  }
  return joined;
}

Result<std::shared_ptr<const LaidOutBook>> compile_book(const ExportModel& model) {
  if (model.format != kExportModelFormat) {
    return fail(AppError::bad_request(unreadable_format_text(model.format)));
  }
  auto laid_out = lay_out_book(write_book_json(model));
  layout::ParagraphCache::shared().evict(kParagraphCacheMaxAge);
  if (!laid_out) {
    return fail(AppError::export_failed(first_diagnostic_messages(laid_out.error(), 3)));
  }
  return std::make_shared<const LaidOutBook>(std::move(*laid_out));
}

Result<std::string> export_pdf(const LaidOutBook& book) {
  return pdf::write_pdf(book);
}

Result<std::string> export_page_svg_text(const LaidOutBook& book, std::size_t index) {
  return svg::write_svg(book.pages.at(index));
}

}  // namespace tansel::exports
