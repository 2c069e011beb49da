// The texts that the EPUB and DOCX writers share: the choice between the English and French
// wording, the language tag, the title page's lines, the time stamp, XML escaping and the book's
// runs as XHTML and as WordprocessingML. Pure functions; none fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_model.h"

namespace tansel::exports {

// Trimmed, ASCII-lowered, at least two characters and beginning with "fr".
bool language_is_french(std::string_view language);
// The trimmed language as the writers declare it ("fr-CA", "EN"), "en" when nothing is left.
std::string language_tag(std::string_view language);

// "About 12,300 words" / "Environ 12 300 mots" (no-break spaces): the count to the hundred.
std::string format_word_count(const ExportModel& model);
// "by {author}" / "par {author}" with the trimmed author; none without an author.
std::optional<std::string> by_label(const ExportModel& model);
// "a novel" / "roman".
std::string_view novel_label(const ExportModel& model);

// The UTC time to the second as "2024-03-05T14:07:09Z"; a time before 1970 gives 1970's first
// second.
std::string iso8601_at(std::chrono::system_clock::time_point time);
std::string now_iso8601();

// Safe for element content and attribute values: the five markup characters as entities, the
// control characters but tab, line feed and carriage return dropped, and U+FFFE and U+FFFF too.
std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);

// The texts that are not empty, in their order; nothing is trimmed.
std::vector<std::string_view> non_empty_texts(std::initializer_list<std::string_view> texts);
std::string join_texts(const std::vector<std::string_view>& texts, std::string_view separator);

// Whether the block at `index` of the content opens a run of paragraphs: the first block, or
// one that follows a heading or a scene break.
bool opens_run(const ExportModel& model, std::size_t index);

// A run as XHTML: line breaks as <br/>, italic in <em>, bold around that in <strong>.
void append_epub_run(std::string& out, const Run& run);
std::string epub_runs(std::span<const Run> runs);

// One WordprocessingML run (w:r) of a text, with the character style first when there is one,
// then bold, then italic; line feeds become <w:br/>, tabs <w:tab/>, carriage returns go.
void append_docx_run(std::string& out, std::string_view text, bool italic, bool bold,
                     std::optional<std::string_view> style = std::nullopt);
std::string write_docx_runs(std::string_view text, bool italic, bool bold,
                            std::optional<std::string_view> style = std::nullopt);
// Each run of the list as one plain-styled w:r, joined.
std::string docx_runs(std::span<const Run> runs);

}  // namespace tansel::exports
