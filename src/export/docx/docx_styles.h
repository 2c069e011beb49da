// The two looks of the DOCX export: the page and type measures of a manuscript or a book page,
// and the styles part that every paragraph and run of the document names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/export_model.h"

namespace tansel::exports {

// Lengths in twips, sizes in half-points, line spacing in 240ths of a line.
struct DocxLayout {
  std::string font;
  std::uint32_t page_width = 0;
  std::uint32_t page_height = 0;
  std::uint32_t margin_top = 0;
  std::uint32_t margin_right = 0;
  std::uint32_t margin_bottom = 0;
  std::uint32_t margin_left = 0;
  std::uint32_t header_distance = 0;
  std::uint32_t footer_distance = 0;
  std::uint32_t font_size = 0;
  std::uint32_t line = 0;
  std::uint32_t first_line = 0;
  std::uint32_t space_after = 0;
  bool manuscript = false;
};

DocxLayout docx_layout(const Settings& settings);

// The whole of word/styles.xml; `language` is the book's language tag, escaped here.
std::string write_docx_styles(const DocxLayout& layout, std::string_view language);

// One paragraph style; the texts are the program's own and are written as they stand.
std::string docx_paragraph_style(std::string_view id, std::string_view name,
                                 std::string_view based_on, std::string_view next,
                                 std::string_view paragraph_properties,
                                 std::string_view run_properties);

}  // namespace tansel::exports
