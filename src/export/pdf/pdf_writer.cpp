#include "export/pdf/pdf_writer.h"

#include <cairo-pdf.h>

#include "export/svg/cairo_drawing.h"

namespace tansel::exports::pdf {

using namespace cairo_drawing;

Result<std::string> write_pdf(const layout::Document& document) {
  std::string bytes;
  double first_width = document.pages.empty() ? 595 : document.pages.front().width;
  double first_height = document.pages.empty() ? 842 : document.pages.front().height;
  Surface surface(
      cairo_pdf_surface_create_for_stream(append_to_string, &bytes, first_width, first_height));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  if (!document.author.empty()) {
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR,
                                   document.author.c_str());
  }
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Tansel");
  Context cr(cairo_create(surface.get()));
  set_unhinted(cr.get());
  for (const layout::Page& page : document.pages) {
    cairo_pdf_surface_set_size(surface.get(), page.width, page.height);
    draw_page(cr.get(), page);
    cairo_show_page(cr.get());
  }
  if (auto finished = finish(cr, surface); !finished) return fail(finished.error());
  return bytes;
}

}  // namespace tansel::exports::pdf
