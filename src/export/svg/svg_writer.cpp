/*
 * Turns one page into SVG text by drawing it on a Cairo stream surface, measured in points, that
 * appends to a string.
 */
#include "export/svg/svg_writer.h"

#include <cairo-svg.h>

#include "export/svg/cairo_drawing.h"

namespace tansel::exports::svg {

using namespace cairo_drawing;

Result<std::string> write_svg(const layout::Page& page) {
  std::string text;
  Surface surface(
      cairo_svg_surface_create_for_stream(append_to_string, &text, page.width, page.height));
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
  Context cr(cairo_create(surface.get()));
  set_unhinted(cr.get());
  draw_page(cr.get(), page);
  // Cairo may hold output back until the surface is finished, so `text` is complete only after
  // this.
  if (auto finished = finish(cr, surface); !finished) return fail(finished.error());
  return text;
}

}  // namespace tansel::exports::svg
