// The DOCX looks: page and type measures for every setting, and the styles part written from
// them, against expectations written out by hand.
#include "export/docx/docx_styles.h"

#include <gtest/gtest.h>

#include <string>

namespace tansel::exports {
namespace {

// Settings become a styles part in two steps, and both are checked: docx_layout picks the
// measures, and write_docx_styles turns them into XML. Two tests compare the whole part for one
// setting of each look, so any change to a measure, an attribute or the order of elements has to
// be repeated in their text by hand. The sweeps then vary the settings and check the measures
// field by field, and for the book also as fragments of the XML. The last tests cover escaping and
// the builder of a single paragraph style. Lengths are in twips, 20 to the point, and type sizes
// in half-points.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The values are given by position, so they must stand in the order in which Settings declares its
// fields.
Settings settings(Style style, PageSize page, Face face, Paragraphs paragraphs, Spacing spacing) {
  return {style, false, page, face, paragraphs, spacing};
}

// A plain search of the text, not of the XML: spacing, quotes and the order of attributes must
// match the writer's exactly.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The styles that do not change with the settings, in each look.
const std::string kFixedStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/><w:qFormat/></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
    "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>";

TEST(DocxStyles, WritesTheManuscriptStyles) {
  // Both papers must give the same text, because the paper size belongs to the section properties
  // in the document part and not to the styles.
  for (PageSize page : {PageSize::A4, PageSize::Letter}) {
    // Block paragraphs and airy spacing are asked for, yet the expected body keeps a 720 indent
    // and no space after, since the manuscript look ignores both settings.
    const DocxLayout layout = docx_layout(
        settings(Style::Manuscript, page, Face::Serif, Paragraphs::Block, Spacing::Airy));
    // Normal has no properties of its own, so the font, size and line spacing in docDefaults reach
    // every style built on it. FirstParagraph inherits from BodyText and only resets the indent to
    // 0, and Dialogue adds nothing at all. The line value counts 240ths of a line, so 480 is
    // double spacing, and size 24 is 12 points. Heading1 and Heading2 start a new page while
    // Heading3 does not.
    const std::string expected =
        kDeclaration + "<w:styles xmlns:w=\"" + kMain + "\">" +
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Courier Prime\" "
        "w:hAnsi=\"Courier Prime\" w:eastAsia=\"Courier Prime\" w:cs=\"Courier Prime\"/>"
        "<w:color w:val=\"1A1A1A\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
        "<w:lang w:val=\"en\" w:eastAsia=\"en\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"480\" w:lineRule=\"auto\"/>"
        "</w:pPr></w:pPrDefault></w:docDefaults>" +
        kFixedStyles +
        "<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body Text\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:widowControl/>"
        "<w:spacing w:after=\"0\"/><w:ind w:firstLine=\"720\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"FirstParagraph\"><w:name w:val=\"First "
        "Paragraph\"/><w:basedOn w:val=\"BodyText\"/><w:next w:val=\"BodyText\"/><w:qFormat/>"
        "<w:pPr><w:ind w:firstLine=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Dialogue\"><w:name w:val=\"Dialogue\"/>"
        "<w:basedOn w:val=\"BodyText\"/><w:qFormat/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"SceneBreak\"><w:name w:val=\"Scene Break\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
        "<w:keepNext/><w:spacing w:before=\"720\" w:after=\"480\"/><w:jc w:val=\"center\"/>"
        "</w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "<w:rPr><w:b/><w:bCs/><w:caps/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "</w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"TitleMeta\"><w:name w:val=\"Title Meta\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
        "<w:keepNext/><w:keepLines/><w:pageBreakBefore/><w:spacing w:before=\"4025\" "
        "w:after=\"480\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
        "<w:keepNext/><w:keepLines/><w:pageBreakBefore/><w:spacing w:before=\"4025\" "
        "w:after=\"480\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
        "<w:keepNext/><w:keepLines/><w:spacing w:before=\"720\" w:after=\"480\"/>"
        "<w:jc w:val=\"center\"/><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
        "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"HeadingLabel\"><w:name "
        "w:val=\"Heading Label\"/><w:qFormat/><w:rPr><w:caps/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"0\" "
        "w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"right\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"0\" "
        "w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr>"
        "<w:color w:val=\"9A9A96\"/><w:sz w:val=\"15\"/><w:szCs w:val=\"15\"/></w:rPr></w:style>"
        "</w:styles>";
    // The comparison also fixes the order of elements, which the WordprocessingML schema
    // prescribes: w:next goes before w:qFormat, and w:spacing before w:ind and w:jc. A new
    // property has to be inserted at its place in that order, not appended.
    EXPECT_EQ(write_docx_styles(layout, "en"), expected);
  }
}

TEST(DocxStyles, WritesTheBookStyles) {
  // English paragraphs with normal spacing give an indent of 315 and 95 after. The sweep further
  // down covers the other combinations.
  const DocxLayout layout = docx_layout(
      settings(Style::Book, PageSize::A4, Face::Serif, Paragraphs::English, Spacing::Normal));
  const std::string expected =
      kDeclaration + "<w:styles xmlns:w=\"" + kMain + "\">" +
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Literata\" w:hAnsi=\"Literata\" "
      "w:eastAsia=\"Literata\" w:cs=\"Literata\"/><w:color w:val=\"1A1A1A\"/>"
      "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"
      "<w:lang w:val=\"fr-CA\" w:eastAsia=\"fr-CA\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/>"
      "</w:pPr></w:pPrDefault></w:docDefaults>" +
      kFixedStyles +
      "<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body Text\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:widowControl/>"
      "<w:spacing w:after=\"95\"/><w:ind w:firstLine=\"315\"/><w:jc w:val=\"both\"/></w:pPr>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"FirstParagraph\"><w:name w:val=\"First "
      "Paragraph\"/><w:basedOn w:val=\"BodyText\"/><w:next w:val=\"BodyText\"/><w:qFormat/>"
      "<w:pPr><w:ind w:firstLine=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Dialogue\"><w:name w:val=\"Dialogue\"/>"
      "<w:basedOn w:val=\"BodyText\"/><w:qFormat/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"SceneBreak\"><w:name w:val=\"Scene Break\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
      "<w:keepNext/><w:spacing w:before=\"406\" w:after=\"308\"/><w:jc w:val=\"center\"/>"
      "</w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"0\" "
      "w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:color w:val=\"111111\"/>"
      "<w:sz w:val=\"51\"/><w:szCs w:val=\"51\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"210\" "
      "w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:i/><w:iCs/>"
      "<w:color w:val=\"8E8E8A\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TitleMeta\"><w:name w:val=\"Title Meta\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"0\" "
      "w:after=\"390\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:caps/>"
      "<w:color w:val=\"6E6E6A\"/><w:spacing w:val=\"26\"/><w:sz w:val=\"17\"/>"
      "<w:szCs w:val=\"17\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
      "<w:keepNext/><w:keepLines/><w:pageBreakBefore/><w:spacing w:before=\"1950\" "
      "w:after=\"567\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr>"
      "<w:color w:val=\"111111\"/><w:sz w:val=\"38\"/><w:szCs w:val=\"38\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
      "<w:keepNext/><w:keepLines/><w:pageBreakBefore/><w:spacing w:before=\"1950\" "
      "w:after=\"567\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr>"
      "<w:color w:val=\"111111\"/><w:sz w:val=\"38\"/><w:szCs w:val=\"38\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"FirstParagraph\"/><w:qFormat/><w:pPr>"
      "<w:keepNext/><w:keepLines/><w:spacing w:before=\"406\" w:after=\"308\"/>"
      "<w:jc w:val=\"center\"/><w:outlineLvl w:val=\"2\"/></w:pPr><w:rPr>"
      "<w:color w:val=\"8E8E8A\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"HeadingLabel\"><w:name "
      "w:val=\"Heading Label\"/><w:qFormat/><w:rPr><w:color w:val=\"8E8E8A\"/>"
      "<w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"0\" "
      "w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:caps/>"
      "<w:color w:val=\"9A9A96\"/><w:spacing w:val=\"28\"/><w:sz w:val=\"14\"/>"
      "<w:szCs w:val=\"14\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"0\" "
      "w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr>"
      "<w:color w:val=\"9A9A96\"/><w:sz w:val=\"15\"/><w:szCs w:val=\"15\"/></w:rPr></w:style>"
      "</w:styles>";
  // The tag lands in both w:val and w:eastAsia of the default language, while w:bidi stays at
  // ar-SA whatever the text is written in.
  EXPECT_EQ(write_docx_styles(layout, "fr-CA"), expected);
}

TEST(DocxStyles, MeasuresTheManuscriptPageWhateverTheBookSettings) {
  // Page sizes in twips, 1440 to the inch: Letter is 8.5 x 1440 = 12240 wide and 11 x 1440 = 15840
  // high, and A4 is 210 by 297 mm rounded to whole twips.
  struct Case {
    PageSize page;
    std::uint32_t width, height;
  };
  for (const Case test : {Case{PageSize::A4, 11906, 16838}, Case{PageSize::Letter, 12240, 15840}}) {
    // The three inner loops change settings that must have no effect, so each paper is expected to
    // give the same measures twelve times.
    for (Face face : {Face::Serif, Face::Sans, Face::Mono}) {
      for (Paragraphs paragraphs : {Paragraphs::English, Paragraphs::Block}) {
        for (Spacing spacing : {Spacing::Tight, Spacing::Airy}) {
          const DocxLayout layout =
              docx_layout(settings(Style::Manuscript, test.page, face, paragraphs, spacing));
          // Courier Prime is expected even when the settings ask for a sans face.
          EXPECT_EQ(layout.font, "Courier Prime");
          EXPECT_EQ(layout.page_width, test.width);
          EXPECT_EQ(layout.page_height, test.height);
          // The inner parentheses are needed because the preprocessor splits macro arguments at
          // commas inside braces and angle brackets. Comparing all six values as one array prints
          // them together on failure. 1417 twips is about 25 mm.
          EXPECT_EQ(
              (std::array{layout.margin_top, layout.margin_right, layout.margin_bottom,
                          layout.margin_left, layout.header_distance, layout.footer_distance}),
              (std::array<std::uint32_t, 6>{1417, 1417, 1417, 1417, 708, 708}));
          EXPECT_EQ(layout.font_size, 24u);
          EXPECT_EQ(layout.line, 480u);
          // Half an inch, kept even for block paragraphs, which have no indent in the book look.
          EXPECT_EQ(layout.first_line, 720u);
          EXPECT_EQ(layout.space_after, 0u);
          EXPECT_TRUE(layout.manuscript);
        }
      }
    }
  }
}

TEST(DocxStyles, SetsTheBookFaceIndentAndSpacingForEveryCombination) {
  // Every face has a font of its own, and the name goes into the file as it stands, so it has to
  // be the family name a word processor looks up.
  const std::pair<Face, const char*> faces[] = {{Face::Serif, "Literata"},
                                                {Face::Sans, "Inter"},
                                                {Face::Slab, "Bitter"},
                                                {Face::Mono, "iA Writer Duo S"},
                                                {Face::Machine, "Courier Prime"}};
  // English and French share the same indent. They part only later, when paragraphs are written:
  // just the English setting gives an opening paragraph the FirstParagraph style, whose indent is
  // 0.
  const std::pair<Paragraphs, std::uint32_t> indents[] = {
      {Paragraphs::English, 315}, {Paragraphs::French, 315}, {Paragraphs::Block, 0}};
  struct Gap {
    Spacing spacing;
    std::uint32_t indented, block;  // twips after a paragraph, with indents and without
  };
  // Only tight spacing tells the two columns apart. With indents the gap can fall to 0, but block
  // paragraphs have nothing else to separate them and so keep 95.
  const Gap gaps[] = {
      {Spacing::Tight, 0, 95}, {Spacing::Normal, 95, 95}, {Spacing::Airy, 189, 189}};
  for (const auto& [face, font] : faces) {
    for (const auto& [paragraphs, indent] : indents) {
      for (const Gap& gap : gaps) {
        // The paper setting is varied to show that it has no effect on a book. With 5 faces, 3
        // indents and 3 gaps this makes 90 layouts.
        for (PageSize page : {PageSize::A4, PageSize::Letter}) {
          const DocxLayout layout =
              docx_layout(settings(Style::Book, page, face, paragraphs, gap.spacing));
          // Tight spacing with block paragraphs takes 95 from the second column, while the same
          // spacing with an English indent takes 0 from the first.
          const std::uint32_t after = paragraphs == Paragraphs::Block ? gap.block : gap.indented;
          // Without the trace, a failure would not tell which round of the nested loops it came
          // from.
          SCOPED_TRACE(std::string(font) + " indent " + std::to_string(indent) + " after " +
                       std::to_string(after));
          // 130 by 200 mm. At 20 twips to the point, 7370 is the 368.5 points that the PDF pages
          // of a book are held to in the package test.
          EXPECT_EQ(layout.page_width, 7370u);
          EXPECT_EQ(layout.page_height, 11339u);
          // The order is top, right, bottom, left, then the distances of the header and footer
          // from the paper's edge. Those two must stay smaller than the top and bottom margins, or
          // the running heads would push into the text: 283 against 879, and 363 against 964.
          EXPECT_EQ(
              (std::array{layout.margin_top, layout.margin_right, layout.margin_bottom,
                          layout.margin_left, layout.header_distance, layout.footer_distance}),
              (std::array<std::uint32_t, 6>{879, 794, 964, 794, 283, 363}));
          EXPECT_EQ(layout.first_line, indent);
          EXPECT_EQ(layout.space_after, after);
          EXPECT_FALSE(layout.manuscript);
          // From here on the same measures are looked for in the XML, so a value that is right in
          // the layout but lost by the writer also fails.
          const std::string styles = write_docx_styles(layout, "en");
          const std::string f = font;
          // Word chooses among these four fonts by the kind of character, so a slot left out could
          // show some characters of a line in another font.
          EXPECT_TRUE(contains(styles, "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f +
                                           "\" w:eastAsia=\"" + f + "\" w:cs=\"" + f + "\"/>"));
          // Ending on w:lang ties the match to the document defaults, the one place where a
          // language follows the size. A style that happened to have size 21 would not satisfy it.
          EXPECT_TRUE(contains(styles, "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/><w:lang"));
          EXPECT_TRUE(
              contains(styles, "w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"));
          // Starting at w:widowControl ties the match to BodyText, since no other style in the
          // expected text has that element.
          EXPECT_TRUE(contains(styles, "<w:widowControl/><w:spacing w:after=\"" +
                                           std::to_string(after) + "\"/><w:ind w:firstLine=\"" +
                                           std::to_string(indent) +
                                           "\"/><w:jc w:val=\"both\"/></w:pPr>"));
        }
      }
    }
  }
}

TEST(DocxStyles, EscapesTheLanguageTag) {
  const DocxLayout layout = docx_layout(
      settings(Style::Book, PageSize::A4, Face::Serif, Paragraphs::English, Spacing::Normal));
  // language_tag passes the model's own text through once trimmed, so a tag may hold markup
  // characters. Unescaped, a single one would make the whole styles part malformed. Both
  // attributes that carry the tag are checked.
  EXPECT_TRUE(
      contains(write_docx_styles(layout, "a&<b"),
               "<w:lang w:val=\"a&amp;&lt;b\" w:eastAsia=\"a&amp;&lt;b\" w:bidi=\"ar-SA\"/>"));
}

TEST(DocxStyles, WritesAParagraphStyleWithOnlyTheGivenParts) {
  // The arguments are the id, the name, the parent, the next style, the paragraph properties and
  // the run properties. An empty one drops its element completely, so no w:next, w:pPr or w:rPr is
  // written here.
  EXPECT_EQ(docx_paragraph_style("Dialogue", "Dialogue", "BodyText", "", "", ""),
            "<w:style w:type=\"paragraph\" w:styleId=\"Dialogue\"><w:name w:val=\"Dialogue\"/>"
            "<w:basedOn w:val=\"BodyText\"/><w:qFormat/></w:style>");
  // With the parent empty, w:basedOn goes and w:next moves up behind the name. The property
  // arguments are inserted as ready markup without escaping, so the caller must pass well-formed
  // elements.
  EXPECT_EQ(docx_paragraph_style("X", "x", "", "Y", "<w:keepNext/>", "<w:caps/>"),
            "<w:style w:type=\"paragraph\" w:styleId=\"X\"><w:name w:val=\"x\"/>"
            "<w:next w:val=\"Y\"/><w:qFormat/><w:pPr><w:keepNext/></w:pPr><w:rPr><w:caps/>"
            "</w:rPr></w:style>");
}

}  // namespace
}  // namespace tansel::exports
