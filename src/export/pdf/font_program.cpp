/*
 * Cuts a face down to the glyphs a document uses and collects the metrics that go with it into a
 * FontProgram. subset_font fills a HarfBuzz subset input with the glyphs to keep, the tables to
 * drop and the variation instance, runs it, and copies the bytes out. The metrics are read from
 * the source face, not from the subset. Widths and nearly all metrics pass through one rounding
 * function, so they share the same precision.
 */
#include "export/pdf/font_program.h"

#include <hb-ot.h>
#include <hb-subset.h>

#include <cmath>
#include <memory>

namespace tansel::exports::pdf {

namespace {

struct InputDeleter {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct FaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};

// Keeps one decimal: 1229 units of 2048 give 6000.98, rounded to 6001, so 600.1.
double thousandths(double units, unsigned upem) {
  return std::round(units * 10000.0 / upem) / 10;
}

// head's xMin, yMin, xMax, yMax.
std::array<double, 4> bounding_box(hb_face_t* face, unsigned upem) {
  std::unique_ptr<hb_blob_t, BlobDeleter> head(
      hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd')));
  unsigned length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head.get(), &length));
  std::array<double, 4> box{};
  // The last of the four values ends at byte 43. A missing table comes back as an empty blob, so
  // it also gives the all-zero box.
  if (length < 44) return box;
  for (std::size_t i = 0; i < 4; ++i) {
    // Font tables are big-endian, and the cast restores the sign: bytes FF 38 read as -200.
    auto value = static_cast<std::int16_t>((data[36 + 2 * i] << 8) | data[37 + 2 * i]);
    box[i] = thousandths(value, upem);
  }
  return box;
}

// Built from the family without its spaces and one of four styles; weights from 600 up count as
// bold. A family "Some Serif" at 700 in italic becomes "SomeSerif-BoldItalic".
std::string postscript_name(const layout::FaceInfo& info) {
  std::string name;
  for (char c : info.family) {
    if (c != ' ') name += c;
  }
  bool bold = info.weight >= 600;
  name += bold && info.italic ? "-BoldItalic"
          : bold              ? "-Bold"
          : info.italic       ? "-Italic"
                              : "-Regular";
  return name;
}

// A variable face is embedded at the instance it is set at, so bold stays bold in every viewer.
void pin_instance(hb_subset_input_t* input, hb_font_t* font, hb_face_t* face) {
  unsigned axis_count = hb_ot_var_get_axis_count(face);
  if (axis_count == 0) return;
  std::vector<hb_ot_var_axis_info_t> axes(axis_count);
  hb_ot_var_get_axis_infos(face, 0, &axis_count, axes.data());
  unsigned coord_count = 0;
  const float* coords = hb_font_get_var_coords_design(font, &coord_count);
  for (unsigned i = 0; i < axis_count; ++i) {
    // An axis for which the font has no coordinate set is pinned at its default. With every axis
    // pinned, the subset is a static font.
    float value = i < coord_count ? coords[i] : axes[i].default_value;
    hb_subset_input_pin_axis_location(input, face, axes[i].tag, value);
  }
}

}  // namespace

// Measured on the font at its current instance, the same one pin_instance fixes for the embedded
// program.
double glyph_width(const layout::Face& face, unsigned glyph) {
  return thousandths(hb_font_get_glyph_h_advance(face.hb_font(), glyph), face.units_per_em());
}

Result<FontProgram> subset_font(const layout::Face& face, const std::vector<unsigned>& glyphs) {
  hb_font_t* font = face.hb_font();
  hb_face_t* source = hb_font_get_face(font);
  std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
  if (!input) return fail(AppError::export_failed("the font subsetter has no memory"));
  // The set belongs to the input and is not freed here. HarfBuzz itself adds glyph 0 and the parts
  // of composite glyphs.
  hb_set_t* kept = hb_subset_input_glyph_set(input.get());
  for (unsigned glyph : glyphs) hb_set_add(kept, glyph);
  // The PDF draws glyphs by id: the shaping tables and the hints are not needed.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F')}) {
    hb_set_add(dropped, tag);
  }
  // Has to precede the subsetting, which reads the pinned axes from the input.
  pin_instance(input.get(), font, source);
  std::unique_ptr<hb_face_t, FaceDeleter> subset(hb_subset_or_fail(source, input.get()));
  if (!subset) {
    return fail(AppError::export_failed("the face " + face.info().family + " could not be subset"));
  }
  std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);

  FontProgram program;
  program.postscript_name = postscript_name(face.info());
  // Copies the data, which belongs to the blob and goes with it on return.
  program.bytes.assign(data, length);
  unsigned upem = face.units_per_em();
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  program.ascent = thousandths(extents.ascender, upem);
  // Negative below the baseline, the sign PDF expects for a descent.
  program.descent = thousandths(extents.descender, upem);
  hb_position_t cap_height = 0;
  // A face that gives no cap height takes the ascent instead, so the ascent must be set first.
  program.cap_height = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)
                           ? thousandths(cap_height, upem)
                           : program.ascent;
  // An angle in degrees, so it is not scaled by the em.
  program.italic_angle = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
  // Covers the whole source face, not just the glyphs kept.
  program.bounding_box = bounding_box(source, upem);
  program.italic = face.info().italic;
  return program;
}

}  // namespace tansel::exports::pdf
