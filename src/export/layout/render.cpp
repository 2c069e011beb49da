/*
 * Draws laid-out pages through cairo and returns the output in memory, as a PDF of a whole
 * document or an SVG of one page. Both writers take the same path: a stream surface appends to a
 * local string, an unhinted context draws, and finish closes the stream and reports errors. The
 * string is complete only after finish, since cairo writes the last parts of a file then. Within a
 * page, runs not marked plain are drawn at once together with their text, while plain ones are
 * gathered by style and drawn at the end.
 */
#include "export/layout/render.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tansel::exports::layout {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo calls this for each chunk it has ready, so the output grows by appending. The closure must
// be a std::string that lives until the surface is finished.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Outlines at their design positions: no hinting of shapes or metrics.
void set_unhinted(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // The context has its own copy of the options by now.
  cairo_font_options_destroy(options);
}

void select(cairo_t* cr, const DrawRun& run) {
  cairo_set_font_face(cr, run.face->cairo_face());
  cairo_set_font_size(cr, run.size);
  cairo_set_source_rgb(cr, run.colour.red, run.colour.green, run.colour.blue);
}

// The plain glyphs of one face, size and colour on a page: the PDF writer's cost is per call far
// more than per glyph, so each batch is drawn with one call.
struct Batch {
  // Borrowed from the page: the first run of the batch, whose face, size and colour hold for all
  // its glyphs.
  const DrawRun* style;
  std::vector<cairo_glyph_t> glyphs;
};

void draw_page(cairo_t* cr, const Page& page) {
  std::vector<Batch> batches;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  for (const PlacedLine& placed : page.lines) {
    for (const DrawRun& run : placed.set_line().runs) {
      if (run.glyphs.empty()) continue;
      auto batch = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) {
        return b.style->face == run.face && b.style->size == run.size &&
               b.style->colour == run.colour;
      });
      // Inserting may move the vector's elements, so the iterator is taken anew from insert before
      // the batch is used.
      if (run.plain && batch == batches.end()) batch = batches.insert(batches.end(), {&run, {}});
      // A run that is not plain fills the scratch vector; the iterator, which may be end() then,
      // is not read.
      std::vector<cairo_glyph_t>& target = run.plain ? batch->glyphs : glyphs;
      for (const PositionedGlyph& glyph : run.glyphs) {
        target.push_back({glyph.id, placed.x + glyph.x, placed.baseline + glyph.y});
      }
      if (run.plain) continue;
      clusters.clear();
      for (auto [bytes, count] : run.clusters) clusters.push_back({bytes, count});
      select(cr, run);
      // The clusters must add up to exactly the run's bytes and glyphs, or cairo puts the context
      // in an error state, which finish reports. Zero flags mean that clusters and glyphs run in
      // the same order.
      cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
      glyphs.clear();
    }
  }
  for (const Batch& batch : batches) {
    select(cr, *batch.style);
    cairo_show_glyphs(cr, batch.glyphs.data(), static_cast<int>(batch.glyphs.size()));
  }
}

Result<void> check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    return fail(AppError::export_failed(cairo_status_to_string(status)));
  }
  return {};
}

// Ends the drawing and flushes the surface into its stream; the first error of either.
Result<void> finish(Context& cr, Surface& surface) {
  // A cairo error sticks to the context and turns later drawing into no-ops, so one test after the
  // last page covers them all. It has to come before the context is dropped.
  if (auto status = check(cairo_status(cr.get())); !status) return status;
  cr.reset();
  cairo_surface_finish(surface.get());
  return check(cairo_surface_status(surface.get()));
}

}  // namespace

Result<std::string> write_pdf(const Document& document) {
  // Declared before the surface and so destroyed after it: on an early return, destroying the
  // surface may still write here.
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
  for (const Page& page : document.pages) {
    // Cairo accepts a new size only before anything is drawn on the current page.
    cairo_pdf_surface_set_size(surface.get(), page.width, page.height);
    draw_page(cr.get(), page);
    cairo_show_page(cr.get());
  }
  if (auto finished = finish(cr, surface); !finished) return fail(finished.error());
  return bytes;
}

Result<std::string> write_svg(const Page& page) {
  std::string text;
  Surface surface(
      cairo_svg_surface_create_for_stream(append_to_string, &text, page.width, page.height));
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
  Context cr(cairo_create(surface.get()));
  set_unhinted(cr.get());
  draw_page(cr.get(), page);
  if (auto finished = finish(cr, surface); !finished) return fail(finished.error());
  return text;
}

}  // namespace tansel::exports::layout
