// Turning a paragraph's text into glyphs and the boxes, glue and penalties of line breaking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/layout/line_breaking.h"
#include "export/layout/paragraph.h"

namespace tansel::exports::layout {

struct ShapedGlyph {
  unsigned id;
  double advance;  // points, tracking included
  double x_offset;
  double y_offset;
  std::uint32_t cluster;  // byte offset of its text in the paragraph
  std::uint16_t run;
};

struct ShapedRun {
  const Face* face;
  double size;
  Colour colour;
  std::uint32_t text_end;  // byte offset where the run's text ends
  bool tracked = false;    // letter-spaced
};

struct ShapedParagraph {
  std::string text;
  std::vector<ShapedGlyph> glyphs;
  std::vector<ShapedRun> runs;
  std::vector<Item> items;  // ends with a forced break
  // For each flagged penalty: the hyphen glyph of the run before it (index into `runs`, glyph).
  std::vector<std::pair<std::uint16_t, unsigned>> hyphens;  // parallel to `items`
  // By byte: ICU allows a line break before it (found once, kept for the hyphenation pass).
  std::vector<bool> line_breaks;
  double first_size = 0;
};

// Shapes every span with HarfBuzz, each character in the first family of its style that has it,
// and marks the break opportunities: spaces and ICU's line breaks.
ShapedParagraph shape_paragraph(const ParagraphRequest& paragraph_request);

// Marks the hyphenation points of the paragraph's language as well (the items are made anew).
// Looking them up costs more than shaping, so it is done only for paragraphs that need them.
void add_hyphenation_points(ShapedParagraph& shaped, const ParagraphRequest& paragraph_request);

}  // namespace tansel::exports::layout
