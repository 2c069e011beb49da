/*
 * Turns the export settings into page and type measures, and those measures into the complete
 * styles XML. docx_layout picks one of two sets, and write_docx_styles works from that result
 * alone, branching on its manuscript flag. The document defaults carry font, size, language and
 * line spacing, and the paragraph styles add their differences on top through their base style.
 * The style ids are shared with the code that writes paragraphs and runs, so an id has to change
 * in both places or the text loses its formatting.
 */
#include "export/docx/docx_styles.h"

#include <fmt/format.h>

#include "export/document_texts.h"
#include "export/docx/docx_namespaces.h"

namespace tansel::exports {
namespace {

// Gives a name only: the package holds no font file, so a machine without the font shows a
// substitute.
std::string_view face_name(Face face) {
  switch (face) {
    case Face::Serif:
      return "Literata";
    case Face::Sans:
      return "Inter";
    case Face::Slab:
      return "Bitter";
    case Face::Mono:
      return "iA Writer Duo S";
    case Face::Machine:
      return "Courier Prime";
  }
  return "Literata";
}

// Block paragraphs have no first-line indent, so even tight spacing keeps 95 twips (4.75 points)
// between them; otherwise the indent marks each new paragraph and tight can be 0.
std::uint32_t book_space_after(const Settings& settings) {
  switch (settings.spacing) {
    case Spacing::Tight:
      return settings.paragraphs == Paragraphs::Block ? 95 : 0;
    case Spacing::Normal:
      return 95;
    case Spacing::Airy:
      return 189;
  }
  return 95;
}

// w:sz covers ordinary text and w:szCs complex scripts such as Arabic, so both get the same value.
std::string size(std::uint32_t half_points) {
  return fmt::format("<w:sz w:val=\"{0}\"/><w:szCs w:val=\"{0}\"/>", half_points);
}

std::string spacing(std::uint32_t before, std::uint32_t after) {
  return fmt::format("<w:spacing w:before=\"{}\" w:after=\"{}\"/>", before, after);
}

// Spacing before and after that depends on the look alone.
struct LookSpacing {
  // The scene pair also spaces Heading3, so scene breaks and scene headings move together.
  std::uint32_t scene_before, scene_after;
  std::uint32_t heading_before, heading_after;
};

constexpr LookSpacing kManuscriptSpacing{720, 480, 4025, 480};
constexpr LookSpacing kBookSpacing{406, 308, 1950, 567};

constexpr std::string_view kCentered = "<w:jc w:val=\"center\"/>";

}  // namespace

// The returned values are positional in the field order of DocxLayout, margins running top, right,
// bottom, left; two swapped numbers would still compile.
DocxLayout docx_layout(const Settings& settings) {
  if (settings.style == Style::Manuscript) {
    const bool a4 = settings.page_size == PageSize::A4;
    return {"Courier Prime",
            a4 ? 11906u : 12240u,
            a4 ? 16838u : 15840u,
            1417,
            1417,
            1417,
            1417,
            708,
            708,
            24,
            480,
            720,
            0,
            true};
  }
  return {std::string(face_name(settings.face)),
          7370,
          11339,
          879,
          794,
          964,
          794,
          283,
          363,
          21,
          276,
          settings.paragraphs == Paragraphs::Block ? 0u : 315u,
          book_space_after(settings),
          false};
}

// The child elements keep the order the schema fixes for w:style. An empty argument leaves its
// element out, so those properties come from the base style.
std::string docx_paragraph_style(std::string_view id, std::string_view name,
                                 std::string_view based_on, std::string_view next,
                                 std::string_view paragraph_properties,
                                 std::string_view run_properties) {
  std::string out = fmt::format(
      "<w:style w:type=\"paragraph\" w:styleId=\"{}\"><w:name w:val=\"{}\"/>", id, name);
  if (!based_on.empty()) out += fmt::format("<w:basedOn w:val=\"{}\"/>", based_on);
  if (!next.empty()) out += fmt::format("<w:next w:val=\"{}\"/>", next);
  out += "<w:qFormat/>";
  if (!paragraph_properties.empty()) out += fmt::format("<w:pPr>{}</w:pPr>", paragraph_properties);
  if (!run_properties.empty()) out += fmt::format("<w:rPr>{}</w:rPr>", run_properties);
  out += "</w:style>";
  return out;
}

std::string write_docx_styles(const DocxLayout& layout, std::string_view language) {
  const bool manuscript = layout.manuscript;
  const LookSpacing& look = manuscript ? kManuscriptSpacing : kBookSpacing;
  const std::string font = xml_escape(layout.font);
  const std::string lang = xml_escape(language);

  std::string out(kXmlDeclaration);
  out += fmt::format("<w:styles xmlns:w=\"{}\">", kWordNamespace);
  out += fmt::format(
      "<w:docDefaults><w:rPrDefault><w:rPr>"
      "<w:rFonts w:ascii=\"{0}\" w:hAnsi=\"{0}\" w:eastAsia=\"{0}\" w:cs=\"{0}\"/>"
      "<w:color w:val=\"1A1A1A\"/>{1}"
      "<w:lang w:val=\"{2}\" w:eastAsia=\"{2}\" w:bidi=\"ar-SA\"/>"
      "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
      "<w:spacing w:after=\"0\" w:line=\"{3}\" w:lineRule=\"auto\"/>"
      "</w:pPr></w:pPrDefault></w:docDefaults>",
      font, size(layout.font_size), lang, layout.line);
  out +=
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/><w:qFormat/></w:style>";
  out +=
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
      "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>";

  // Only w:after is named, so the line spacing of the document defaults still applies.
  // FirstParagraph and Dialogue build on this style and inherit any change made here.
  std::string body = fmt::format(
      "<w:widowControl/><w:spacing w:after=\"{}\"/><w:ind "
      "w:firstLine=\"{}\"/>",
      layout.space_after, layout.first_line);
  if (!manuscript) body += "<w:jc w:val=\"both\"/>";
  out += docx_paragraph_style("BodyText", "Body Text", "Normal", "", body, "");
  out += docx_paragraph_style("FirstParagraph", "First Paragraph", "BodyText", "BodyText",
                              "<w:ind w:firstLine=\"0\"/>", "");
  out += docx_paragraph_style("Dialogue", "Dialogue", "BodyText", "", "", "");
  out += docx_paragraph_style(
      "SceneBreak", "Scene Break", "Normal", "FirstParagraph",
      "<w:keepNext/>" + spacing(look.scene_before, look.scene_after) + std::string(kCentered), "");
  out += docx_paragraph_style(
      "Title", "Title", "Normal", "",
      manuscript ? std::string(kCentered) : spacing(0, 0) + std::string(kCentered),
      manuscript ? "<w:b/><w:bCs/><w:caps/>" : "<w:color w:val=\"111111\"/>" + size(51));
  out += docx_paragraph_style(
      "Subtitle", "Subtitle", "Normal", "",
      manuscript ? std::string(kCentered) : spacing(210, 0) + std::string(kCentered),
      manuscript ? "" : "<w:i/><w:iCs/><w:color w:val=\"8E8E8A\"/>" + size(20));
  // The manuscript version is empty and therefore aligned left; the title page centres its word
  // count with a direct property. The w:spacing among the run properties is letter spacing: 26
  // twips, or 1.3 points.
  out += docx_paragraph_style(
      "TitleMeta", "Title Meta", "Normal", "",
      manuscript ? "" : spacing(0, 390) + std::string(kCentered),
      manuscript ? "" : "<w:caps/><w:color w:val=\"6E6E6A\"/><w:spacing w:val=\"26\"/>" + size(17));
  const std::string heading_run = manuscript ? "" : "<w:color w:val=\"111111\"/>" + size(38);
  const std::string opening = "<w:keepNext/><w:keepLines/><w:pageBreakBefore/>" +
                              spacing(look.heading_before, look.heading_after) +
                              std::string(kCentered);
  struct Level {
    int number;
    int outline;
  };
  // Outline levels count from 0, so Heading1 writes 0 and Heading2 writes 1; the two styles are
  // otherwise alike.
  for (const Level level : {Level{1, 0}, Level{2, 1}}) {
    out += docx_paragraph_style(
        fmt::format("Heading{}", level.number), fmt::format("heading {}", level.number), "Normal",
        "FirstParagraph", opening + fmt::format("<w:outlineLvl w:val=\"{}\"/>", level.outline),
        heading_run);
  }
  out += docx_paragraph_style("Heading3", "heading 3", "Normal", "FirstParagraph",
                              "<w:keepNext/><w:keepLines/>" +
                                  spacing(look.scene_before, look.scene_after) +
                                  std::string(kCentered) + "<w:outlineLvl w:val=\"2\"/>",
                              manuscript ? "" : "<w:color w:val=\"8E8E8A\"/>" + size(20));
  out += fmt::format(
      "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"HeadingLabel\"><w:name "
      "w:val=\"Heading Label\"/><w:qFormat/><w:rPr>{}</w:rPr></w:style>",
      manuscript ? "<w:caps/>" : "<w:color w:val=\"8E8E8A\"/>" + size(18));
  // Returns to single spacing, since the document defaults would give a manuscript header double
  // lines.
  constexpr std::string_view kSingleLine =
      "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>";
  out += docx_paragraph_style(
      "Header", "header", "Normal", "",
      std::string(kSingleLine) + (manuscript ? "<w:jc w:val=\"right\"/>" : std::string(kCentered)),
      manuscript ? "" : "<w:caps/><w:color w:val=\"9A9A96\"/><w:spacing w:val=\"28\"/>" + size(14));
  out += docx_paragraph_style("Footer", "footer", "Normal", "",
                              std::string(kSingleLine) + std::string(kCentered),
                              "<w:color w:val=\"9A9A96\"/>" + size(15));
  out += "</w:styles>";
  return out;
}

}  // namespace tansel::exports
