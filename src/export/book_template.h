// The layout template: it reads book.json back into the typed export model and sets each block by
// the rule of its kind, in one of the two page styles (styles/).
#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "export/layout/document.h"

namespace tansel::exports {

// The laid-out document, or the template's error messages in order.
tl::expected<layout::Document, std::vector<std::string>> lay_out_book(std::string_view book_json);

// "About 1,234,600 words" / "Environ 1 234 600 mots" (no-break spaces): the count rounded to
// the nearest hundred, halves away from zero.
std::string word_count_line(std::uint64_t words, bool french);

// The manuscript's running head: "surname / TITLE / n", or "TITLE / n" without a surname.
std::string manuscript_head(std::string_view surname, std::string_view title, int page);

// The surname of the running head: `surname` trimmed, else the last word of `author`.
std::string head_surname(std::string_view surname, std::string_view author);

}  // namespace tansel::exports
