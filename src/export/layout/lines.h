// Setting a paragraph's lines: breaking, then placing each glyph on its line.
#pragma once

#include "export/layout/paragraph.h"
#include "export/layout/shaping.h"

namespace tansel::exports::layout {

// The lines of a shaped paragraph ended at `breaks`, glue set to the measure when justified
// (the last line and a line before a forced break keep their natural spacing).
SetParagraph set_lines(const ShapedParagraph& shaped, const std::vector<std::size_t>& breaks,
                       double width, Alignment alignment, double leading);

// Shape, break (by the paragraph's breaking rule) and set.
SetParagraph set_paragraph(const ParagraphRequest& paragraph_request, double width);

}  // namespace tansel::exports::layout
