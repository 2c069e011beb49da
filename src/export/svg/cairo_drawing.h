// Drawing laid-out pages on a Cairo surface.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "core/app_error.h"
#include "export/layout/document.h"

namespace tansel::exports::cairo_drawing {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A Cairo write function that appends to the std::string given as its closure.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length);

// Outlines at their design positions: no hinting of shapes or metrics.
void set_unhinted(cairo_t* cr);

void draw_page(cairo_t* cr, const layout::Page& page);

// Ends the drawing and flushes the surface into its stream; the first error of either.
Result<void> finish(Context& cr, Surface& surface);

}  // namespace tansel::exports::cairo_drawing
