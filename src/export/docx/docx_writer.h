// The DOCX package of an export model (WordprocessingML, transitional): content types,
// relationships, the document with its title page and body, styles, settings, the running head,
// the footer of the book look and the document properties. In memory; it never fails.
#pragma once

#include <string>
#include <string_view>

#include "export/docx/docx_styles.h"
#include "export/export_model.h"
#include "export/package_entry.h"

namespace tansel::exports {

// The entries in package order, every one deflated: 9 in the manuscript look, 10 in the book
// look (its footer). `now` stamps the creation and modification times.
Package write_docx(const ExportModel& model, std::string_view now);
// The same, stamped with the current time.
Package write_docx(const ExportModel& model);

// <w:p> with its style and two further paragraph-property texts (either may be empty).
std::string docx_paragraph(std::string_view style, std::string_view first, std::string_view second,
                           std::string_view runs);

// <w:sectPr>: the page and margins of the layout; with `header_and_footer` the running head (and
// the book look's footer) and page numbers starting at 1.
std::string docx_section_properties(const DocxLayout& layout, bool header_and_footer);

}  // namespace tansel::exports
