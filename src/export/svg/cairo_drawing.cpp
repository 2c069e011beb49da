/*
 * Draws a laid-out page through Cairo and closes the drawing with an error check. Plain runs are
 * gathered into batches over the whole page and drawn at the end, while the others are drawn at
 * once with their text and clusters, so they come before the batched glyphs. A caller sets the
 * font options on the context, draws, then calls `finish`, which gives up the context and finishes
 * the surface, so nothing can be drawn afterwards.
 */
#include "export/svg/cairo_drawing.h"

#include <algorithm>
#include <vector>

namespace tansel::exports::cairo_drawing {

using namespace layout;

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void set_unhinted(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

namespace {

void select(cairo_t* cr, const DrawRun& run) {
  cairo_set_font_face(cr, run.face->cairo_face());
  cairo_set_font_size(cr, run.size);
  cairo_set_source_rgb(cr, run.colour.red, run.colour.green, run.colour.blue);
}

// The plain glyphs of one face, size and colour on a page: Cairo's cost is per call far more than
// per glyph, so each batch is drawn with one call.
struct Batch {
  // The run that opened the batch; its face, size and colour hold for every run gathered here.
  const DrawRun* style;
  std::vector<cairo_glyph_t> glyphs;
};

}  // namespace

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
      // `insert` answers the place of the new batch; the end iterator found above is no longer
      // valid once the vector has grown.
      if (run.plain && batch == batches.end()) batch = batches.insert(batches.end(), {&run, {}});
      std::vector<cairo_glyph_t>& target = run.plain ? batch->glyphs : glyphs;
      for (const PositionedGlyph& glyph : run.glyphs) {
        target.push_back({glyph.id, placed.x + glyph.x, placed.baseline + glyph.y});
      }
      if (run.plain) continue;
      clusters.clear();
      for (auto [bytes, count] : run.clusters) clusters.push_back({bytes, count});
      select(cr, run);
      cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
      // The buffer is shared by the runs that are not plain, and the clusters of the next one must
      // cover just its own glyphs.
      glyphs.clear();
    }
  }
  for (const Batch& batch : batches) {
    select(cr, *batch.style);
    cairo_show_glyphs(cr, batch.glyphs.data(), static_cast<int>(batch.glyphs.size()));
  }
}

namespace {

Result<void> check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    return fail(AppError::export_failed(cairo_status_to_string(status)));
  }
  return {};
}

}  // namespace

Result<void> finish(Context& cr, Surface& surface) {
  // The context is asked first, as `reset` destroys it; the surface is asked last, as finishing it
  // can still write and fail.
  if (auto status = check(cairo_status(cr.get())); !status) return status;
  cr.reset();
  cairo_surface_finish(surface.get());
  return check(cairo_surface_status(surface.get()));
}

}  // namespace tansel::exports::cairo_drawing
