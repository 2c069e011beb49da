// A face as the PDF embeds it: the TrueType program of the glyphs a document uses (subset with
// HarfBuzz, a variable face pinned at its instance) and the metrics its font dictionaries give.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/app_error.h"
#include "export/layout/fonts.h"

namespace tansel::exports::pdf {

struct FontProgram {
  std::string postscript_name;  // without the subset tag
  std::string bytes;            // glyph ids kept as they are in the face
  // In thousandths of the em, as PDF font dictionaries count.
  double ascent = 0, descent = 0, cap_height = 0, italic_angle = 0;
  std::array<double, 4> bounding_box{};
  bool italic = false;
};

// `glyphs`: the glyph ids to keep.
Result<FontProgram> subset_font(const layout::Face& face, const std::vector<unsigned>& glyphs);

// The advance of a glyph in thousandths of the em, rounded as the PDF writes it; the writer's
// positions and the font's widths use this same number.
double glyph_width(const layout::Face& face, unsigned glyph);

}  // namespace tansel::exports::pdf
