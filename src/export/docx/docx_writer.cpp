/*
 * Builds the parts of a DOCX package in memory as a list of named XML texts. write_docx derives a
 * Book from the model once, and the part writers read the layout, author and language from it. The
 * document part holds an optional title page in a section of its own, then one paragraph for each
 * content block, then the section properties of the text. The parts refer to each other by name:
 * content types, relationship ids, style ids and package entries must agree, and the footer
 * appears in all of them or in none, depending on the look.
 */
#include "export/docx/docx_writer.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <variant>
#include <vector>

#include "export/document_texts.h"
#include "export/docx/docx_namespaces.h"
#include "export/layout/utf8.h"

namespace tansel::exports {
namespace {

constexpr std::string_view kWordprocessingType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml";
// A complex field: begin, instruction, separator, stored result, end. The 1 is only the stored
// result, which the word processor replaces with the real page number.
constexpr std::string_view kPageField =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
    "PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</"
    "w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
constexpr std::string_view kLineBreakRun = "<w:r><w:br/></w:r>";
constexpr std::string_view kDialogueDash = "\u2014\u00A0";

// What the writer derives once from the model.
struct Book {
  // A reference, so a Book must not outlive the model it was made from.
  const ExportModel& model;
  DocxLayout layout;
  std::string author;    // trimmed
  std::string language;  // the language tag, not escaped
};

std::string plain_run(std::string_view text) {
  return write_docx_runs(text, false, false);
}

// The section properties go into the last paragraph, because a section in WordprocessingML ends
// with the paragraph that carries them. The title page thereby gets no header or footer, and the
// text after it starts a new section. A paragraph added after that one would fall into the text's
// section.
std::string title_page(const Book& book) {
  const ExportModel& model = book.model;
  const std::string section = docx_section_properties(book.layout, false);
  std::string out;
  if (book.layout.manuscript) {
    // Written even when there is no author, unlike in the book look, so the title keeps its place
    // below an empty paragraph.
    out += docx_paragraph("TitleMeta", "", "", plain_run(book.author));
    out += docx_paragraph("Title", "<w:spacing w:before=\"2835\"/>", "", plain_run(model.title));
    out += docx_paragraph("Subtitle", "", "", plain_run(novel_label(model)));
    if (auto by = by_label(model)) {
      out += docx_paragraph("Subtitle", "<w:spacing w:before=\"480\"/>", "", plain_run(*by));
    }
    out += docx_paragraph("TitleMeta", "<w:spacing w:before=\"2835\"/><w:jc w:val=\"center\"/>",
                          section, plain_run(format_word_count(model)));
    return out;
  }
  // Left open on purpose: each use closes the element itself. The space of 3005 twips (53 mm)
  // belongs to whichever paragraph comes first, the author's or, without an author, the title's.
  constexpr std::string_view kOpening = "<w:spacing w:before=\"3005\"";
  if (!book.author.empty()) {
    out += docx_paragraph("TitleMeta", std::string(kOpening) + " w:after=\"390\"/>", "",
                          plain_run(book.author));
  }
  out += docx_paragraph("Title", book.author.empty() ? std::string(kOpening) + "/>" : "", "",
                        plain_run(model.title));
  out += docx_paragraph("Subtitle", "", section, plain_run(novel_label(model)));
  return out;
}

// A scene puts label and title on one line, so "3" and "Night" give "3 / Night", and a lone text
// stands without the separator. Parts and chapters put the label, in its own character style,
// above the title; the line break is written only when both are present.
std::string heading_runs(const Heading& heading) {
  if (heading.role == HeadingRole::Scene) {
    return plain_run(join_texts(non_empty_texts({heading.label, heading.title}), " / "));
  }
  std::string out;
  if (!heading.label.empty()) out += write_docx_runs(heading.label, false, false, "HeadingLabel");
  if (!heading.label.empty() && !heading.title.empty()) out += kLineBreakRun;
  if (!heading.title.empty()) out += plain_run(heading.title);
  return out;
}

std::string heading_paragraph(const Heading& heading) {
  switch (heading.role) {
    case HeadingRole::Part:
      return docx_paragraph("Heading1", "<w:pageBreakBefore/>", "", heading_runs(heading));
    case HeadingRole::Chapter:
      return docx_paragraph("Heading2", "<w:pageBreakBefore/>", "", heading_runs(heading));
    case HeadingRole::Scene:
      // Leaves the switch for the Heading3 return below, which starts no new page.
      break;
  }
  return docx_paragraph("Heading3", "", "", heading_runs(heading));
}

std::string body_block(const Book& book, std::size_t index) {
  // Only the book look with english paragraphs sets the first paragraph of a run flush.
  const bool marked = !book.layout.manuscript &&
                      book.model.settings.paragraphs == Paragraphs::English &&
                      opens_run(book.model, index);
  // The visitor has one rule for each kind of block; a new kind without a matching rule does not
  // compile.
  return std::visit(BlockRules{
                        [](const Heading& heading) { return heading_paragraph(heading); },
                        [&](const Paragraph& paragraph) {
                          return docx_paragraph(marked ? "FirstParagraph" : "BodyText", "", "",
                                                docx_runs(paragraph.runs));
                        },
                        [&](const Dialogue& dialogue) {
                          // Dialogue keeps its own style at the start of a run, so the indent is
                          // cancelled directly on the paragraph instead of by switching to
                          // FirstParagraph. The dash and its no-break space are added here and are
                          // not part of the runs.
                          return docx_paragraph(
                              "Dialogue", marked ? "<w:ind w:firstLine=\"0\"/>" : "", "",
                              plain_run(kDialogueDash) + docx_runs(dialogue.runs));
                        },
                        [&](const SceneBreak&) {
                          return docx_paragraph("SceneBreak", "", "",
                                                plain_run(book.layout.manuscript ? "#" : "* * *"));
                        },
                    },
                    book.model.content[index]);
}

std::string document(const Book& book) {
  const ExportModel& model = book.model;
  std::string out(kXmlDeclaration);
  // A size estimate that spares repeated reallocation while appending. One block with a single run
  // of 500 bytes counts 1024 + 160 + 500 + 64 = 1748. The string still grows if markup or escaping
  // takes more.
  std::size_t expected = 1024;
  for (const Block& block : model.content) {
    expected += 160;
    for (const Run& run : block_runs(block)) expected += run.text.size() + 64;
  }
  out.reserve(expected);
  out += fmt::format("<w:document xmlns:w=\"{}\" xmlns:r=\"{}\"><w:body>", kWordNamespace,
                     kRelationshipsNamespace);
  if (model.settings.title_page) out += title_page(book);
  for (std::size_t index = 0; index < model.content.size(); ++index) {
    out += body_block(book, index);
  }
  // Gives the body one paragraph when neither a title page nor any content has written one.
  if (model.content.empty() && !model.settings.title_page) out += "<w:p/>";
  // These properties describe the last section and have to be the last child of w:body.
  out += docx_section_properties(book.layout, true);
  out += "</w:body></w:document>";
  return out;
}

// The two defaults go by file extension, and an override takes precedence for its part. Part names
// here start with a slash, while the package entries in write_docx have none; the footer is listed
// only when write_docx adds it.
std::string content_types(bool book_look) {
  std::string out(kXmlDeclaration);
  out += fmt::format("<Types xmlns=\"{}\">", kContentTypesNamespace);
  out +=
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  auto override_part = [&](std::string_view part, std::string_view type) {
    out += fmt::format("<Override PartName=\"{}\" ContentType=\"{}\"/>", part, type);
  };
  auto word_part = [&](std::string_view part, std::string_view suffix) {
    override_part(part, fmt::format("{}{}", kWordprocessingType, suffix));
  };
  word_part("/word/document.xml", ".document.main+xml");
  word_part("/word/styles.xml", ".styles+xml");
  word_part("/word/settings.xml", ".settings+xml");
  word_part("/word/header1.xml", ".header+xml");
  if (book_look) word_part("/word/footer1.xml", ".footer+xml");
  override_part("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  override_part("/docProps/app.xml",
                "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  out += "</Types>";
  return out;
}

struct Relationship {
  std::string_view id;
  // Owned, because the type addresses are put together at run time; id and target are views and
  // are given string literals here.
  std::string type;
  std::string_view target;
};

std::string relationships(const std::vector<Relationship>& rows) {
  std::string out(kXmlDeclaration);
  out += fmt::format("<Relationships xmlns=\"{}\">", kPackageRelationshipsNamespace);
  for (const Relationship& row : rows) {
    out += fmt::format("<Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", row.id, row.type,
                       row.target);
  }
  out += "</Relationships>";
  return out;
}

std::string office_type(std::string_view name) {
  return fmt::format("{}/{}", kRelationshipsNamespace, name);
}

// Targets are relative to the package root here, whereas those of document_relationships are
// relative to the word folder, so "styles.xml" there means word/styles.xml.
std::string package_relationships() {
  return relationships(
      {{"rId1", office_type("officeDocument"), "word/document.xml"},
       {"rId2", fmt::format("{}/metadata/core-properties", kPackageRelationshipsNamespace),
        "docProps/core.xml"},
       {"rId3", office_type("extended-properties"), "docProps/app.xml"}});
}

// rIdHeader and rIdFooter are the ids that docx_section_properties refers to; rename them in both
// places.
std::string document_relationships(bool book_look) {
  std::vector<Relationship> rows = {{"rIdStyles", office_type("styles"), "styles.xml"},
                                    {"rIdSettings", office_type("settings"), "settings.xml"},
                                    {"rIdHeader", office_type("header"), "header1.xml"}};
  if (book_look) rows.push_back({"rIdFooter", office_type("footer"), "footer1.xml"});
  return relationships(rows);
}

// The schema fixes the order of these elements, so a new setting has to go in at its proper place.
std::string settings_part(const Book& book) {
  std::string out(kXmlDeclaration);
  out += fmt::format("<w:settings xmlns:w=\"{}\">", kWordNamespace);
  out += "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>";
  // Book text is justified, and without hyphenation its short lines would show wide gaps.
  if (!book.layout.manuscript) out += "<w:autoHyphenation/>";
  out += "<w:characterSpacingControl w:val=\"doNotCompress\"/>";
  // Mode 15 makes Word use its current layout rules; without the setting it opens the document in
  // compatibility mode.
  out += fmt::format(
      "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"{}\" "
      "w:val=\"15\"/></w:compat>",
      kWordCompatibilityUri);
  out += fmt::format("<w:themeFontLang w:val=\"{}\"/>", xml_escape(book.language));
  out += "</w:settings>";
  return out;
}

// Uses full Unicode case mapping, so "é" becomes "É" and "ß" becomes "SS". The root locale keeps
// the result the same on every machine; a Turkish locale would turn "i" into a dotted capital.
std::string upper_case(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// The last word of a trimmed text, words being separated by white space.
std::string_view last_word(std::string_view text) {
  // Moves to just behind each space found, so the last one wins: in "Anna Maria Berg" it becomes
  // 5, then 11, leaving "Berg". Without a space it stays 0 and the whole text is returned. A
  // trailing space would leave nothing, hence the need for trimmed text.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = layout::decode_utf8(text, i);
    i += length;
    if (is_unicode_space(c)) start = i;
  }
  return text.substr(start);
}

// A header or footer part: one paragraph of the given style.
std::string single_paragraph_part(std::string_view element, std::string_view style,
                                  std::string_view runs) {
  std::string out(kXmlDeclaration);
  out += fmt::format(
      "<w:{0} xmlns:w=\"{1}\"><w:p><w:pPr><w:pStyle w:val=\"{2}\"/></w:pPr>{3}</w:p></w:{0}>",
      element, kWordNamespace, style, runs);
  return out;
}

std::string header_part(const Book& book) {
  const ExportModel& model = book.model;
  std::string runs;
  if (book.layout.manuscript) {
    std::string name = trim_unicode_space(model.surname);
    // Falls back on the author's last word when no surname is given. With neither, the header
    // starts with the title.
    if (name.empty()) name = std::string(last_word(book.author));
    // Upper-cased before escaping; the other way round, an entity such as &amp; would itself be
    // changed to capitals and break the XML.
    const std::string upper = upper_case(model.title);
    const std::string head = name.empty() ? upper + " / " : name + " / " + upper + " / ";
    // The text ends in " / " and the page number follows in its own run, as in "Berg / NIGHT / 1".
    // Without xml:space the trailing space could be lost.
    runs = "<w:r><w:t xml:space=\"preserve\">" + xml_escape(head) + "</w:t></w:r>" +
           std::string(kPageField);
  } else {
    runs = "<w:r><w:t xml:space=\"preserve\">" + xml_escape(model.title) + "</w:t></w:r>";
  }
  return single_paragraph_part("hdr", "Header", runs);
}

std::string footer_part() {
  return single_paragraph_part("ftr", "Footer", kPageField);
}

// The time is written unescaped, once as created and once as modified, so it has to be a W3CDTF
// time such as "2024-03-05T14:07:09Z". Without an author both name elements are left out.
std::string core_properties(const Book& book, std::string_view now) {
  std::string out(kXmlDeclaration);
  out += fmt::format(
      "<cp:coreProperties xmlns:cp=\"{}\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
      kCorePropertiesNamespace);
  out += "<dc:title>" + xml_escape(book.model.title) + "</dc:title>";
  if (!book.author.empty()) {
    const std::string author = xml_escape(book.author);
    out += "<dc:creator>" + author + "</dc:creator><cp:lastModifiedBy>" + author +
           "</cp:lastModifiedBy>";
  }
  out += "<dc:language>" + xml_escape(book.language) + "</dc:language>";
  out += fmt::format(
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">{0}</dcterms:modified>",
      now);
  out += "</cp:coreProperties>";
  return out;
}

// Writes the word count as it stands, not rounded to the hundred as on the title page.
std::string extended_properties(const ExportModel& model) {
  std::string out(kXmlDeclaration);
  out += fmt::format(
      "<Properties xmlns=\"{}\"><Application>Tansel</Application><Words>{}</Words></Properties>",
      kExtendedPropertiesNamespace, model.words);
  return out;
}

}  // namespace

// Nothing is escaped here: the arguments are finished markup, and runs must already have passed
// through the run writers. The schema orders paragraph properties, so spacing and alignment go in
// first and section properties in second; either may be empty.
std::string docx_paragraph(std::string_view style, std::string_view first, std::string_view second,
                           std::string_view runs) {
  return fmt::format("<w:p><w:pPr><w:pStyle w:val=\"{}\"/>{}{}</w:pPr>{}</w:p>", style, first,
                     second, runs);
}

// With the flag false, as for the title page, the section has neither references nor a page number
// start. With it true, numbering starts at 1, so a title page is not counted. The r: prefix relies
// on the namespace declared on w:document.
std::string docx_section_properties(const DocxLayout& layout, bool header_and_footer) {
  std::string references;
  if (header_and_footer) {
    references = "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>";
    if (!layout.manuscript)
      references += "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>";
  }
  return fmt::format(
      "<w:sectPr>{}<w:pgSz w:w=\"{}\" w:h=\"{}\"/><w:pgMar w:top=\"{}\" w:right=\"{}\" "
      "w:bottom=\"{}\" w:left=\"{}\" w:header=\"{}\" w:footer=\"{}\" w:gutter=\"0\"/>{}</w:sectPr>",
      references, layout.page_width, layout.page_height, layout.margin_top, layout.margin_right,
      layout.margin_bottom, layout.margin_left, layout.header_distance, layout.footer_distance,
      header_and_footer ? "<w:pgNumType w:start=\"1\"/>" : "");
}

// The time goes to the core properties alone. Author and language are stored unescaped, and each
// part escapes them as it writes them; escaping them here would do it twice.
Package write_docx(const ExportModel& model, std::string_view now) {
  const Book book{model, docx_layout(model.settings), trim_unicode_space(model.author),
                  language_tag(model.language)};
  const bool book_look = !book.layout.manuscript;
  Package entries;
  // The book look fills all ten entries; a manuscript has no footer and makes nine.
  entries.reserve(10);
  entries.push_back({"[Content_Types].xml", content_types(book_look), false});
  entries.push_back({"_rels/.rels", package_relationships(), false});
  entries.push_back({"word/document.xml", document(book), false});
  entries.push_back({"word/_rels/document.xml.rels", document_relationships(book_look), false});
  entries.push_back({"word/styles.xml", write_docx_styles(book.layout, book.language), false});
  entries.push_back({"word/settings.xml", settings_part(book), false});
  entries.push_back({"word/header1.xml", header_part(book), false});
  if (book_look) entries.push_back({"word/footer1.xml", footer_part(), false});
  entries.push_back({"docProps/core.xml", core_properties(book, now), false});
  entries.push_back({"docProps/app.xml", extended_properties(model), false});
  return entries;
}

Package write_docx(const ExportModel& model) {
  // The temporary time string lives until the call has returned, which is long enough for the view
  // taken of it.
  return write_docx(model, now_iso8601());
}

}  // namespace tansel::exports
