// The EPUB 3 publication of an export model: the container file, the package document, the
// navigation document, one style sheet and one XHTML document per section (title page, front
// matter, each part, each chapter). In memory; it never fails.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "export/export_model.h"
#include "export/package_entry.h"

namespace tansel::exports {

// The entries in archive order, "mimetype" first and stored; `modified` is the package's
// dcterms:modified time stamp.
Package write_epub(const ExportModel& model, std::string_view modified);
// The same, stamped with the current time.
Package write_epub(const ExportModel& model);

// "urn:uuid:…": a name-based UUID (version 8) of the trimmed title, the same for every export.
std::string epub_identifier(std::string_view title);

// One heading's markup and its line break: h1.part and h2.chapter with label and title spans,
// h3.scene with "label / title".
std::string heading_tag(HeadingRole role, std::string_view label, std::string_view title);

// One paragraph or dialogue block of `content` (at `index`) as a <p> and its line break.
std::string epub_paragraph(const ExportModel& model, std::size_t index, std::span<const Run> runs,
                           bool dialogue);

}  // namespace tansel::exports
