// The DOCX package of small models, part by part, against markup written out by hand.
#include "export/docx/docx_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_support.h"
namespace tansel::exports {
namespace {

// Passed to each write_docx call here, so a package doesn't depend on the clock and the created
// and modified times in docProps/core.xml can be compared as whole strings.
constexpr std::string_view kNow = "2024-03-05T14:07:09Z";
// Ends with a line feed that belongs to the expected bytes: the markup of a part follows on the
// second line, and the part itself ends without a newline.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The preserve attribute keeps a reader from dropping spaces at the edges of a run, such as the
// one that opens " now" in a dialogue or closes "LES NUITS / " in the running head.
const std::string kT = "<w:t xml:space=\"preserve\">";
// A complex field is spread over five runs, and their order is its syntax: begin, instruction,
// separate, cached result, end. The 1 is only the cached result, shown until the reader works out
// the real page number.
const std::string kPage =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
    "PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</"
    "w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
// Sizes are in twentieths of a point, 1440 to the inch. A4 is 210 mm wide, and 210 / 25.4 * 1440 =
// 11905.5, written as 11906; the margins of 1417 are 25 mm by the same sum.
const std::string kManuscriptA4Section =
    "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
    "w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
// 7370 by 11339 is 130 by 200 mm. The models below ask for PageSize::A4 in both looks, yet the
// book look is expected to keep this page, so the page size setting doesn't reach it here.
const std::string kBookSection =
    "<w:pgSz w:w=\"7370\" w:h=\"11339\"/><w:pgMar w:top=\"879\" w:right=\"794\" "
    "w:bottom=\"964\" w:left=\"794\" w:header=\"283\" w:footer=\"363\" w:gutter=\"0\"/>";

// Gives the tests one baseline to start from. A test that needs another language, author or word
// count changes that field on the returned model before writing it.
ExportModel model(Style style, std::vector<Block> content, bool title_page = false) {
  ExportModel m;
  m.format = 1;
  m.title = "Les Nuits";
  m.author = "Anne Marie Dupont";
  m.surname = "Dupont";
  m.language = "en";
  // Shows the difference between the two uses of the count: the title page gives it in hundreds,
  // as 80 000, while docProps/app.xml must keep the exact 80049.
  m.words = 80049;
  // The values are matched to the settings by position. Paragraphs::English matters most to the
  // body tests, because it makes the book look set the first paragraph of a run flush.
  m.settings = {style, title_page, PageSize::A4, Face::Serif, Paragraphs::English, Spacing::Normal};
  m.content = std::move(content);
  return m;
}

// The two flags of a run are italic, then bold, as the body test shows: {" now", true, false}
// comes out with w:i alone.
Paragraph text(std::string words) {
  return {{exports::Run{std::move(words), false, false}}};
}

std::string part(const Package& package, std::string_view name) {
  return testing::entry_data(package, name);
}
// The inside of <w:body>.
std::string body(const Package& package) {
  // The document element and its namespaces are compared once, in the empty body test, so the
  // other tests can leave them out and compare only what depends on the model.
  const std::string document = part(package, "word/document.xml");
  const std::string open = "<w:body>";
  const auto start = document.find(open) + open.size();
  return document.substr(start, document.rfind("</w:body>") - start);
}

// Properties follow the style inside w:pPr, in the order the writer emits them, because the
// comparison is by text. Empty runs give a paragraph without a run, which is not the same as
// passing "<w:r></w:r>".
std::string paragraph(const std::string& style, const std::string& runs,
                      const std::string& properties = "") {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/>" + properties + "</w:pPr>" + runs +
         "</w:p>";
}

// The text goes in unescaped, so a caller that expects markup characters must write them as
// entities, as in "Salt &amp; &lt;Smoke&gt;".
std::string run(const std::string& text) {
  return "<w:r>" + kT + text + "</w:t></w:r>";
}

// Content is empty in both looks, so the list shows which parts exist whatever the model holds.
// Comparing the whole list of names also catches a part too many or one out of place.
TEST(DocxWriter, WritesThePartsInTheTablesOrderAllDeflated) {
  const std::vector<std::string> manuscript = {
      "[Content_Types].xml", "_rels/.rels",
      "word/document.xml",   "word/_rels/document.xml.rels",
      "word/styles.xml",     "word/settings.xml",
      "word/header1.xml",    "docProps/core.xml",
      "docProps/app.xml"};
  std::vector<std::string> book = manuscript;
  // The header is at index 6, so inserting at 7 puts the footer right after it and ahead of
  // docProps/core.xml. It is the only part that the two looks don't share.
  book.insert(book.begin() + 7, "word/footer1.xml");
  for (Style style : {Style::Manuscript, Style::Book}) {
    const Package package = write_docx(model(style, {}), kNow);
    std::vector<std::string> names;
    for (const PackageEntry& entry : package) {
      names.push_back(entry.name);
      // An entry that isn't stored is deflated; unlike an EPUB, this package has no entry that
      // must stay uncompressed.
      EXPECT_FALSE(entry.stored) << entry.name;
      EXPECT_TRUE(entry.data.starts_with(kDeclaration)) << entry.name;
      EXPECT_FALSE(entry.data.ends_with("\n")) << entry.name;
    }
    EXPECT_EQ(names, style == Style::Book ? book : manuscript);
  }
}

// A body without blocks still gets one empty w:p ahead of the section properties. The manuscript
// is compared as a whole document, the book only by its body.
TEST(DocxWriter, WritesAnEmptyBodyAsOneEmptyParagraph) {
  EXPECT_EQ(part(write_docx(model(Style::Manuscript, {}), kNow), "word/document.xml"),
            kDeclaration + "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
                "\"><w:body><w:p/><w:sectPr><w:headerReference w:type=\"default\" "
                "r:id=\"rIdHeader\"/>" +
                kManuscriptA4Section +
                "<w:pgNumType w:start=\"1\"/></w:sectPr></w:body></w:document>");
  // The book adds a footer reference, which must stand after the header reference and before the
  // page size. Its id has to match the relationship written for footer1.xml.
  EXPECT_EQ(body(write_docx(model(Style::Book, {}), kNow)),
            "<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
            "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>" +
                kBookSection + "<w:pgNumType w:start=\"1\"/></w:sectPr>");
}

// A title page needs a section of its own so that it can go without the running head and leave
// page 1 to the text.
TEST(DocxWriter, WritesTheManuscriptTitlePageAsItsOwnSection) {
  ExportModel french = model(Style::Manuscript, {}, true);
  // A language that begins with "fr" selects the French wording: "roman", "par", "Environ", and a
  // no-break space between the thousands.
  french.language = "fr-CA";
  // The spaces at both ends must vanish in the name at the top as well as in the line "par Anne
  // Marie Dupont".
  french.author = "  Anne Marie Dupont ";
  // This section names no header and doesn't restart the numbering. The main section does both,
  // with a header reference and w:start="1".
  const std::string title_section = "<w:sectPr>" + kManuscriptA4Section + "</w:sectPr>";
  // A section that isn't the last is closed by a w:sectPr inside the properties of its final
  // paragraph, so the word count line carries it, after its spacing and alignment. With a title
  // page and no content, no empty w:p is added: the main section's properties follow at once.
  EXPECT_EQ(
      body(write_docx(french, kNow)),
      paragraph("TitleMeta", run("Anne Marie Dupont")) +
          paragraph("Title", run("Les Nuits"), "<w:spacing w:before=\"2835\"/>") +
          paragraph("Subtitle", run("roman")) +
          paragraph("Subtitle", run("par Anne Marie Dupont"), "<w:spacing w:before=\"480\"/>") +
          paragraph("TitleMeta", run("Environ 80\u00a0000 mots"),
                    "<w:spacing w:before=\"2835\"/><w:jc w:val=\"center\"/>" + title_section) +
          "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>" +
          kManuscriptA4Section + "<w:pgNumType w:start=\"1\"/></w:sectPr>");

  // With a blank author the name line stays as a paragraph holding an empty run, but the line with
  // "by" goes away altogether. The count of 149 is expected as "About 100 words".
  ExportModel nameless = model(Style::Manuscript, {text("x")}, true);
  nameless.author = "   ";
  nameless.words = 149;
  const std::string nameless_body = body(write_docx(nameless, kNow));
  // Only the start is compared, since the text and the main section follow. The body is printed on
  // failure because starts_with alone wouldn't show where the two differ.
  EXPECT_TRUE(nameless_body.starts_with(
      paragraph("TitleMeta", "<w:r></w:r>") +
      paragraph("Title", run("Les Nuits"), "<w:spacing w:before=\"2835\"/>") +
      paragraph("Subtitle", run("a novel")) +
      paragraph("TitleMeta", run("About 100 words"),
                "<w:spacing w:before=\"2835\"/><w:jc "
                "w:val=\"center\"/>" +
                    title_section)))
      << nameless_body;
  EXPECT_TRUE(nameless_body.find(paragraph("BodyText", run("x"))) != std::string::npos);
}

// The book's title page has no word count and no "by" line. The subtitle is therefore its last
// paragraph and carries the section properties.
TEST(DocxWriter, WritesTheBookTitlePageWithAndWithoutAuthor) {
  const std::string title_section = "<w:sectPr>" + kBookSection + "</w:sectPr>";
  const std::string main_section =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/><w:footerReference "
      "w:type=\"default\" r:id=\"rIdFooter\"/>" +
      kBookSection + "<w:pgNumType w:start=\"1\"/></w:sectPr>";
  // The large space before goes to whichever paragraph comes first. It is on the author here and
  // on the title when the author is blank, so the page begins at the same height either way.
  EXPECT_EQ(body(write_docx(model(Style::Book, {}, true), kNow)),
            paragraph("TitleMeta", run("Anne Marie Dupont"),
                      "<w:spacing w:before=\"3005\" w:after=\"390\"/>") +
                paragraph("Title", run("Les Nuits")) +
                paragraph("Subtitle", run("a novel"), title_section) + main_section);
  ExportModel nameless = model(Style::Book, {}, true);
  // A space and a no-break space together still count as blank, so trimming has to know U+00A0 and
  // not only ASCII white space.
  nameless.author = " \u00a0";
  EXPECT_EQ(body(write_docx(nameless, kNow)),
            paragraph("Title", run("Les Nuits"), "<w:spacing w:before=\"3005\"/>") +
                paragraph("Subtitle", run("a novel"), title_section) + main_section);
}

// One list of blocks goes through both looks and then through the other paragraph schemes, so the
// differences in the expected markup come from the settings and not from the content.
TEST(DocxWriter, WritesTheBodyBlocks) {
  const Heading scene{HeadingRole::Scene, std::nullopt, "Scene 2", "Night"};
  // The order matters, because a paragraph's style depends on what precedes it: a dialogue right
  // after a heading, a paragraph after a dialogue, one after a scene heading and one after a
  // break. Run is qualified because inside a TEST body the bare name finds a member of
  // testing::Test.
  const std::vector<Block> content = {
      Heading{HeadingRole::Part, 0, "Part I", "Arrival"},
      Heading{HeadingRole::Chapter, 1, "Chapter 1", "Dawn"},
      Dialogue{{exports::Run{"Go", false, false}, exports::Run{" now", true, false}}},
      Paragraph{{exports::Run{"a\r\nb\tc", false, false}, exports::Run{"x", true, true}}},
      scene,
      text("After the scene."),
      SceneBreak{},
      Paragraph{},
      Heading{HeadingRole::Chapter, std::nullopt, "", "The Lighthouse"},
      Heading{HeadingRole::Chapter, std::nullopt, "", ""},
      Heading{HeadingRole::Scene, std::nullopt, "Scene 3", ""},
      Heading{HeadingRole::Scene, std::nullopt, "", ""},
      Dialogue{},
  };
  const std::string label = "<w:r><w:rPr><w:rStyle w:val=\"HeadingLabel\"/></w:rPr>";
  const std::string page_break = "<w:pageBreakBefore/>";
  // An em dash and a no-break space, in a run of their own ahead of the dialogue's runs. A
  // dialogue without runs still gets it.
  const std::string dash = run("\u2014\u00a0");
  // Label and title share one paragraph, parted by a line break in a run of its own. Parts and
  // chapters both start a new page; scene headings don't.
  const std::string common_head =
      paragraph("Heading1", label + kT + "Part I</w:t></w:r><w:r><w:br/></w:r>" + run("Arrival"),
                page_break) +
      paragraph("Heading2", label + kT + "Chapter 1</w:t></w:r><w:r><w:br/></w:r>" + run("Dawn"),
                page_break);
  // Control characters become elements inside the same w:r: "a\r\nb\tc" gives a, one w:br for the
  // pair, b, w:tab, c. Bold and italic each need a second element for complex scripts, and bold is
  // written first.
  const std::string mixed_runs = "<w:r>" + kT + "a</w:t><w:br/>" + kT + "b</w:t><w:tab/>" + kT +
                                 "c</w:t></w:r><w:r><w:rPr><w:b/><w:bCs/><w:i/><w:iCs/></w:rPr>" +
                                 kT + "x</w:t></w:r>";
  // Headings with pieces missing. A title alone has neither label run nor line break, and a scene
  // label alone has no " / ". An empty chapter heading has no run at all, while an empty scene
  // heading keeps an empty one.
  const std::string tail = paragraph("Heading2", run("The Lighthouse"), page_break) +
                           paragraph("Heading2", "", page_break) +
                           paragraph("Heading3", run("Scene 3")) +
                           paragraph("Heading3", "<w:r></w:r>");

  // The book look with english paragraphs sets the first of each run flush.
  const std::string book = body(write_docx(model(Style::Book, content), kNow));
  // A flush paragraph switches its style to FirstParagraph, but a dialogue keeps its own style and
  // gets a first line indent of 0 instead. The paragraph after the dialogue is no longer first, so
  // it is plain BodyText.
  EXPECT_TRUE(book.starts_with(
      common_head +
      paragraph("Dialogue",
                dash + run("Go") + "<w:r><w:rPr><w:i/><w:iCs/></w:rPr>" + kT + " now</w:t></w:r>",
                "<w:ind w:firstLine=\"0\"/>") +
      paragraph("BodyText", mixed_runs) + paragraph("Heading3", run("Scene 2 / Night")) +
      paragraph("FirstParagraph", run("After the scene.")) + paragraph("SceneBreak", run("* * *")) +
      paragraph("FirstParagraph", "") + tail +
      paragraph("Dialogue", dash, "<w:ind w:firstLine=\"0\"/>")))
      << book;

  // The manuscript look marks nothing and breaks scenes with "#".
  const std::string manuscript = body(write_docx(model(Style::Manuscript, content), kNow));
  // The model asks for Paragraphs::English here as well, so this shows that the setting marks
  // first paragraphs only in the book look.
  EXPECT_TRUE(manuscript.starts_with(
      common_head +
      paragraph("Dialogue",
                dash + run("Go") + "<w:r><w:rPr><w:i/><w:iCs/></w:rPr>" + kT + " now</w:t></w:r>") +
      paragraph("BodyText", mixed_runs) + paragraph("Heading3", run("Scene 2 / Night")) +
      paragraph("BodyText", run("After the scene.")) + paragraph("SceneBreak", run("#")) +
      paragraph("BodyText", "") + tail + paragraph("Dialogue", dash)))
      << manuscript;

  // Neither scheme may mark a first paragraph in the book look. Only the body is searched, so a
  // FirstParagraph style defined in word/styles.xml doesn't matter to this check.
  for (Paragraphs scheme : {Paragraphs::French, Paragraphs::Block}) {
    ExportModel other = model(Style::Book, content);
    other.settings.paragraphs = scheme;
    const std::string written = body(write_docx(other, kNow));
    EXPECT_EQ(written.find("FirstParagraph"), std::string::npos);
    EXPECT_EQ(written.find("<w:ind w:firstLine=\"0\"/>"), std::string::npos);
  }
}

// The manuscript head is surname, title in capitals and page number; the book splits this into a
// title in the header and a number in the footer.
TEST(DocxWriter, WritesTheRunningHeadOfEachLook) {
  struct Case {
    const char* surname;
    const char* author;
    std::string head;
  };
  // A blank surname falls back to the last word of the trimmed author, so "Anne Marie Dupont"
  // gives "Dupont" and "Madonna" gives itself. Without either, the name goes together with its
  // separator. Each head ends in " / " because the page field follows it directly.
  const Case cases[] = {
      {"Dupont", "Anne Marie Dupont", "Dupont / LES NUITS / "},
      {" ", "Anne Marie Dupont\u00a0", "Dupont / LES NUITS / "},
      {"", "", "LES NUITS / "},
      {"", "Madonna", "Madonna / LES NUITS / "},
  };
  for (const Case& test : cases) {
    ExportModel m = model(Style::Manuscript, {});
    m.surname = test.surname;
    m.author = test.author;
    EXPECT_EQ(part(write_docx(m, kNow), "word/header1.xml"),
              kDeclaration + "<w:hdr xmlns:w=\"" + kW +
                  "\"><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>" + run(test.head) + kPage +
                  "</w:p></w:hdr>")
        << test.author;
  }
  ExportModel german = model(Style::Manuscript, {});
  // Capitals can lengthen the text, as the sharp s becomes SS. They must be applied before
  // escaping, or "&amp;" would turn into "&AMP;". The title's trailing space is kept, which leaves
  // two spaces before the slash.
  german.title = "Stra\u00dfe & <Nacht> ";
  EXPECT_TRUE(part(write_docx(german, kNow), "word/header1.xml")
                  .find(run("Dupont / STRASSE &amp; &lt;NACHT&gt;  / ")) != std::string::npos);

  const Package book = write_docx(model(Style::Book, {}), kNow);
  EXPECT_EQ(part(book, "word/header1.xml"),
            kDeclaration + "<w:hdr xmlns:w=\"" + kW +
                "\"><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>" + run("Les Nuits") +
                "</w:p></w:hdr>");
  EXPECT_EQ(part(book, "word/footer1.xml"),
            kDeclaration + "<w:ftr xmlns:w=\"" + kW +
                "\"><w:p><w:pPr><w:pStyle w:val=\"Footer\"/></w:pPr>" + kPage + "</w:p></w:ftr>");
}

// The footer must appear in both the content types and the document's relationships for the book,
// and in neither for the manuscript.
TEST(DocxWriter, WritesTheContentTypesAndRelationshipsOfEachLook) {
  const std::string word = "application/vnd.openxmlformats-officedocument.wordprocessingml";
  auto override_part = [](const std::string& name, const std::string& type) {
    return "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
  };
  // The default for "xml" is only the generic type, so each part with a special role needs an
  // override. Part names here start with a slash, unlike the relationship targets further down.
  const std::string head =
      kDeclaration +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
      override_part("/word/document.xml", word + ".document.main+xml") +
      override_part("/word/styles.xml", word + ".styles+xml") +
      override_part("/word/settings.xml", word + ".settings+xml") +
      override_part("/word/header1.xml", word + ".header+xml");
  const std::string properties =
      override_part("/docProps/core.xml",
                    "application/vnd.openxmlformats-package.core-properties+xml") +
      override_part("/docProps/app.xml",
                    "application/vnd.openxmlformats-officedocument.extended-properties+xml") +
      "</Types>";
  const Package book = write_docx(model(Style::Book, {}), kNow);
  const Package manuscript = write_docx(model(Style::Manuscript, {}), kNow);
  EXPECT_EQ(part(manuscript, "[Content_Types].xml"), head + properties);
  EXPECT_EQ(part(book, "[Content_Types].xml"),
            head + override_part("/word/footer1.xml", word + ".footer+xml") + properties);

  auto relationship = [](const std::string& id, const std::string& type,
                         const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
  };
  const std::string open =
      kDeclaration +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  EXPECT_EQ(part(book, "_rels/.rels"),
            open + relationship("rId1", kR + "/officeDocument", "word/document.xml") +
                relationship("rId2",
                             "http://schemas.openxmlformats.org/package/2006/relationships/"
                             "metadata/core-properties",
                             "docProps/core.xml") +
                relationship("rId3", kR + "/extended-properties", "docProps/app.xml") +
                "</Relationships>");
  // Targets are relative to the folder of word/document.xml, hence "styles.xml" without "word/".
  // The ids rIdHeader and rIdFooter are the ones the section properties refer to.
  const std::string document_rels = open + relationship("rIdStyles", kR + "/styles", "styles.xml") +
                                    relationship("rIdSettings", kR + "/settings", "settings.xml") +
                                    relationship("rIdHeader", kR + "/header", "header1.xml");
  EXPECT_EQ(part(manuscript, "word/_rels/document.xml.rels"), document_rels + "</Relationships>");
  EXPECT_EQ(part(book, "word/_rels/document.xml.rels"),
            document_rels + relationship("rIdFooter", kR + "/footer", "footer1.xml") +
                "</Relationships>");
}

// The looks differ in one element, w:autoHyphenation, which only the book has. It stands before
// the shared block because the schema fixes the order of the settings.
TEST(DocxWriter, WritesTheSettingsOfEachLook) {
  const std::string compat =
      "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting "
      "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
      "w:val=\"15\"/></w:compat>";
  ExportModel manuscript = model(Style::Manuscript, {});
  // A language of nothing but spaces falls back to "en", while the book's " fr-CA " below is
  // merely trimmed.
  manuscript.language = "   ";
  EXPECT_EQ(part(write_docx(manuscript, kNow), "word/settings.xml"),
            kDeclaration + "<w:settings xmlns:w=\"" + kW +
                "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>" + compat +
                "<w:themeFontLang w:val=\"en\"/></w:settings>");
  ExportModel book = model(Style::Book, {});
  book.language = " fr-CA ";
  EXPECT_EQ(part(write_docx(book, kNow), "word/settings.xml"),
            kDeclaration + "<w:settings xmlns:w=\"" + kW +
                "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>"
                "<w:autoHyphenation/>" +
                compat + "<w:themeFontLang w:val=\"fr-CA\"/></w:settings>");
}

TEST(DocxWriter, WritesTheDocumentProperties) {
  const std::string open =
      kDeclaration +
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  // Both times come from the one argument of write_docx, so a fresh export counts as created and
  // modified at the same moment.
  const std::string times =
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-05T14:07:09Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-05T14:07:09Z</dcterms:modified>"
      "</cp:coreProperties>";
  ExportModel m = model(Style::Book, {});
  // Markup characters in the title have to be escaped wherever it is written: in the properties,
  // the running head and, once it is switched on below, the title page.
  m.title = "Salt & <Smoke>";
  m.author = "  Ada Marsh ";
  const Package package = write_docx(m, kNow);
  EXPECT_EQ(part(package, "docProps/core.xml"),
            open +
                "<dc:title>Salt &amp; &lt;Smoke&gt;</dc:title><dc:creator>Ada Marsh</dc:creator>"
                "<cp:lastModifiedBy>Ada Marsh</cp:lastModifiedBy><dc:language>en</dc:language>" +
                times);
  // The application properties take the count unrounded, unlike the manuscript's title page.
  EXPECT_EQ(part(package, "docProps/app.xml"),
            kDeclaration +
                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "extended-properties\"><Application>Tansel</Application><Words>80049</Words>"
                "</Properties>");
  EXPECT_NE(part(package, "word/header1.xml").find(run("Salt &amp; &lt;Smoke&gt;")),
            std::string::npos);
  m.settings.title_page = true;
  EXPECT_NE(body(write_docx(m, kNow)).find(run("Salt &amp; &lt;Smoke&gt;")), std::string::npos);
  // A blank author leaves out both dc:creator and cp:lastModifiedBy instead of writing them empty.
  m.author = "   ";
  EXPECT_EQ(
      part(write_docx(m, kNow), "docProps/core.xml"),
      open + "<dc:title>Salt &amp; &lt;Smoke&gt;</dc:title><dc:language>en</dc:language>" + times);
}

}  // namespace
}  // namespace tansel::exports
