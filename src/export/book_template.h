// The layout template: it sets each block of the export model by the rule of its kind, in one of
// the two page styles (styles/).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/export_model.h"
#include "export/layout/document.h"

namespace tansel::exports {

// The laid-out document of the model in memory, which reads it as book.json holds it (the author
// trimmed, the language cut to its primary code).
layout::Document lay_out_book(const ExportModel& book);

// "About 1,234,600 words" / "Environ 1 234 600 mots" (no-break spaces): the count rounded to
// the nearest hundred, halves away from zero.
std::string word_count_line(std::uint64_t words, bool french);

// The manuscript's running head: "surname / TITLE / n", or "TITLE / n" without a surname.
std::string manuscript_head(std::string_view surname, std::string_view title, int page);

// The surname of the running head: `surname` trimmed, else the last word of `author`.
std::string head_surname(std::string_view surname, std::string_view author);

}  // namespace tansel::exports
