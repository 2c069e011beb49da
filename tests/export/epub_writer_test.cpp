// The EPUB writer's entries, byte for byte where the publication's readers depend on them.
#include "export/epub/epub_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/document_texts.h"
#include "package_support.h"

namespace tansel::exports {
namespace {

// A fixed modification time makes content.opf repeatable. Only the last test leaves it out, to see
// the time of the export itself.
constexpr std::string_view kModified = "2024-02-29T23:59:59Z";

// The baseline has neither title page nor blocks unless asked for. Paragraphs::English is the
// scheme that gives the first paragraph of a run its own class.
ExportModel book(std::vector<Block> content, bool title_page = false) {
  ExportModel model;
  model.format = 1;
  model.title = "The Salt Road";
  model.author = "Ada Marsh";
  model.language = "en";
  model.settings = {Style::Book, title_page,          PageSize::A4,
                    Face::Serif, Paragraphs::English, Spacing::Normal};
  model.content = std::move(content);
  return model;
}

Heading part(std::string label, std::string title = "") {
  return {HeadingRole::Part, std::nullopt, std::move(label), std::move(title)};
}
// Without a depth the chapter's level in the table of contents follows from the parts around it;
// the levelling test passes depths to override that.
Heading chapter(std::string label, std::string title = "",
                std::optional<std::uint32_t> depth = {}) {
  return {HeadingRole::Chapter, depth, std::move(label), std::move(title)};
}
Paragraph text(std::string words) {
  return {{exports::Run{std::move(words), false, false}}};
}

std::vector<std::string> names(const Package& package) {
  std::vector<std::string> out;
  for (const PackageEntry& entry : package) out.push_back(entry.name);
  return out;
}

std::string data(const Package& package, std::string_view name) {
  return testing::entry_data(package, name);
}
// The lines between "<ol>" and "</ol>" of the table of contents.
std::string nav_list(const Package& package) {
  // The 5 skips "<ol>" and its line feed. Searching for the first opening and the last closing
  // keeps nested lists inside the result.
  const std::string nav = data(package, "OEBPS/nav.xhtml");
  const auto start = nav.find("<ol>\n") + 5;
  return nav.substr(start, nav.rfind("</ol>\n</nav>") - start);
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Fixed entries come first, then the title page, then parts and chapters in reading order. Chapter
// numbers run on across parts, so the chapter in Part II is chapter-003.
TEST(EpubWriter, WritesTheEntriesInArchiveOrderWithOnlyTheTypeStored) {
  const Package package =
      write_epub(book({part("Part I"), chapter("Chapter 1"), chapter("Chapter 2"), part("Part II"),
                       chapter("Chapter 3")},
                      true),
                 kModified);
  EXPECT_EQ(
      names(package),
      (std::vector<std::string>{
          "mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
          "OEBPS/style.css", "OEBPS/title.xhtml", "OEBPS/part-01.xhtml", "OEBPS/chapter-001.xhtml",
          "OEBPS/chapter-002.xhtml", "OEBPS/part-02.xhtml", "OEBPS/chapter-003.xhtml"}));
  // The container format wants the type readable without inflating, so this entry and no other
  // must be stored.
  for (const PackageEntry& entry : package) EXPECT_EQ(entry.stored, entry.name == "mimetype");
  EXPECT_EQ(package[0].data, "application/epub+zip");
  const std::string& container = package[1].data;
  EXPECT_EQ(container.size(), 239u);
  EXPECT_EQ(container,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            "full-path=\"OEBPS/content.opf\" "
            "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
}

// The identifier depends on the trimmed title alone, so exporting a book again gives the same one
// and changing the title gives another. An empty title has one too.
TEST(EpubWriter, NamesTheBookByItsTrimmedTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "urn:uuid:e71fa219-0541-874b-8b7e-bb2d468f71e6"},
      {" abc\u00a0", "urn:uuid:e71fa219-0541-874b-8b7e-bb2d468f71e6"},
      {"", "urn:uuid:cbf29ce4-8422-8325-ac62-272e07bb0142"},
  };
  for (auto [title, identifier] : cases) EXPECT_EQ(epub_identifier(title), identifier) << title;
  ExportModel spaced = book({});
  // Trimming serves the identifier only: it equals that of "abc", while dc:title keeps the
  // surrounding spaces.
  spaced.title = " abc ";
  const std::string opf = data(write_epub(spaced, kModified), "OEBPS/content.opf");
  EXPECT_TRUE(contains(opf,
                       "<dc:identifier id=\"bookid\">urn:uuid:e71fa219-0541-874b-8b7e-"
                       "bb2d468f71e6</dc:identifier>\n<dc:title> abc </dc:title>\n"));
}

// The paragraph before the chapter brings in front.xhtml, so the manifest and the spine are seen
// with each kind of page but a part. An id is the file name without its extension, and each idref
// in the spine must repeat one. The table of contents and the style sheet are listed in the
// manifest but aren't pages of the spine.
TEST(EpubWriter, WritesThePackageDocument) {
  ExportModel model = book({text("Before."), chapter("Chapter 1", "Dawn")}, true);
  model.title = "Salt & Smoke";
  // The trimmed tag is expected in xml:lang as well as in dc:language.
  model.language = " fr-CA ";
  EXPECT_EQ(data(write_epub(model, kModified), "OEBPS/content.opf"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
            "unique-identifier=\"bookid\" xml:lang=\"fr-CA\">\n"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "<dc:identifier id=\"bookid\">" +
                epub_identifier("Salt & Smoke") +
                "</dc:identifier>\n"
                "<dc:title>Salt &amp; Smoke</dc:title>\n"
                "<dc:creator>Ada Marsh</dc:creator>\n"
                "<dc:language>fr-CA</dc:language>\n"
                "<meta property=\"dcterms:modified\">2024-02-29T23:59:59Z</meta>\n"
                "</metadata>\n"
                "<manifest>\n"
                "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                "properties=\"nav\"/>\n"
                "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n"
                "<item id=\"title\" href=\"title.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                "<item id=\"front\" href=\"front.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                "<item id=\"chapter-001\" href=\"chapter-001.xhtml\" "
                "media-type=\"application/xhtml+xml\"/>\n"
                "</manifest>\n"
                "<spine>\n"
                "<itemref idref=\"title\"/>\n"
                "<itemref idref=\"front\"/>\n"
                "<itemref idref=\"chapter-001\"/>\n"
                "</spine>\n"
                "</package>\n");
}

TEST(EpubWriter, NestsTheChaptersOfEachPartInTheTableOfContents) {
  const Package package =
      write_epub(book({part("Part I"), chapter("Chapter 1", "Dawn"), chapter("Chapter 2"),
                       part("Part II"), chapter("Chapter 3")}),
                 kModified);
  // A nested list belongs inside the item of its part, so "Part I" closes its li only after the
  // list of its chapters. Label and title are joined by a space, as in "Chapter 1 Dawn".
  EXPECT_EQ(nav_list(package),
            "<li><a href=\"part-01.xhtml\">Part I</a>\n"
            "<ol><li><a href=\"chapter-001.xhtml\">Chapter 1 Dawn</a></li>\n"
            "<li><a href=\"chapter-002.xhtml\">Chapter 2</a></li></ol></li>\n"
            "<li><a href=\"part-02.xhtml\">Part II</a>\n"
            "<ol><li><a href=\"chapter-003.xhtml\">Chapter 3</a></li></ol></li>\n");
  // The list was compared just above, so it is put back in here and this check is about the page
  // around it.
  EXPECT_EQ(data(package, "OEBPS/nav.xhtml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" xml:lang=\"en\">\n"
            "<head>\n<meta charset=\"utf-8\"/>\n<title>Contents</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n"
            "</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n<ol>\n" +
                nav_list(package) + "</ol>\n</nav>\n</body>\n</html>\n");
}

TEST(EpubWriter, LevelsTheTableOfContentsByDepthOrByParts) {
  struct Case {
    const char* what;
    std::vector<Block> content;
    std::string list;
  };
  // An item's level is capped at one below the level given to the item before it. In the second
  // case depths 2, 3, 3, 0 become levels 0, 1, 2, 0: B and C have the same depth but land on
  // different levels, since the cap moves down with each item. The last two cases close two lists
  // at once, first ahead of another item and then at the end.
  const Case cases[] = {
      {"a chapter before the first part is at the top, one after it below the part",
       {chapter("Prologue"), part("Part I"), chapter("Chapter 1")},
       "<li><a href=\"chapter-001.xhtml\">Prologue</a></li>\n"
       "<li><a href=\"part-01.xhtml\">Part I</a>\n"
       "<ol><li><a href=\"chapter-002.xhtml\">Chapter 1</a></li></ol></li>\n"},
      {"the first item is at the top whatever its depth; no item is more than one below",
       {chapter("A", "", 2), chapter("B", "", 3), chapter("C", "", 3), chapter("D", "", 0)},
       "<li><a href=\"chapter-001.xhtml\">A</a>\n"
       "<ol><li><a href=\"chapter-002.xhtml\">B</a>\n"
       "<ol><li><a href=\"chapter-003.xhtml\">C</a></li></ol></li></ol></li>\n"
       "<li><a href=\"chapter-004.xhtml\">D</a></li>\n"},
      {"two levels up at once",
       {part("P"), chapter("C1", "", 1), chapter("C2", "", 2), part("Q")},
       "<li><a href=\"part-01.xhtml\">P</a>\n"
       "<ol><li><a href=\"chapter-001.xhtml\">C1</a>\n"
       "<ol><li><a href=\"chapter-002.xhtml\">C2</a></li></ol></li></ol></li>\n"
       "<li><a href=\"part-02.xhtml\">Q</a></li>\n"},
      {"ends two levels down",
       {part("P"), chapter("C1", "", 1), chapter("C2", "", 2)},
       "<li><a href=\"part-01.xhtml\">P</a>\n"
       "<ol><li><a href=\"chapter-001.xhtml\">C1</a>\n"
       "<ol><li><a href=\"chapter-002.xhtml\">C2</a></li></ol></li></ol></li>\n"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(nav_list(write_epub(book(test.content), kModified)), test.list) << test.what;
  }
}

// An EPUB needs at least one page in its spine and one entry in its contents, even for a book
// without blocks.
TEST(EpubWriter, AlwaysHasOneContentDocumentAndOneTableOfContentsItem) {
  const Package bare = write_epub(book({}), kModified);
  // Six entries are the five fixed ones and one page. The assertion also guards the access to
  // index 5.
  ASSERT_EQ(bare.size(), 6u);
  EXPECT_EQ(bare[5].name, "OEBPS/front.xhtml");
  EXPECT_TRUE(contains(bare[5].data,
                       "<section epub:type=\"bodymatter\" class=\"front\">\n"
                       "</section>\n</body>\n</html>\n"));
  EXPECT_TRUE(contains(data(bare, "OEBPS/content.opf"),
                       "<spine>\n<itemref idref=\"front\"/>\n"
                       "</spine>"));
  // With no chapter to list, the only item takes the book's title and leads to the front page.
  EXPECT_EQ(nav_list(bare), "<li><a href=\"front.xhtml\">The Salt Road</a></li>\n");

  // The title page is content enough, so no empty front.xhtml is added and the single item points
  // to the title page.
  const Package title_only = write_epub(book({}, true), kModified);
  EXPECT_EQ(names(title_only).back(), "OEBPS/title.xhtml");
  EXPECT_EQ(title_only.size(), 6u);
  EXPECT_EQ(nav_list(title_only), "<li><a href=\"title.xhtml\">The Salt Road</a></li>\n");
  EXPECT_TRUE(contains(data(title_only, "OEBPS/title.xhtml"), "<title>The Salt Road</title>\n"));
  EXPECT_TRUE(contains(data(title_only, "OEBPS/title.xhtml"),
                       "<section epub:type=\"titlepage\" class=\"titlepage\">\n"
                       "<p class=\"author\">Ada Marsh</p>\n"
                       "<h1 class=\"book-title\">The Salt Road</h1>\n"
                       "<p class=\"kind\">a novel</p>\n</section>\n"));
}

// Only parts and chapters open a new document. Scene headings and scene breaks before them stay
// together in front.xhtml, after the title page and ahead of the first chapter.
TEST(EpubWriter, PutsWhatComesBeforeTheFirstPlaceInOneFrontSection) {
  const Package package =
      write_epub(book({Heading{HeadingRole::Scene, std::nullopt, "", "Morning"}, text("Early."),
                       SceneBreak{}, text("Later."), chapter("Chapter 1"), text("Inside.")},
                      true),
                 kModified);
  EXPECT_EQ(names(package),
            (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                      "OEBPS/nav.xhtml", "OEBPS/style.css", "OEBPS/title.xhtml",
                                      "OEBPS/front.xhtml", "OEBPS/chapter-001.xhtml"}));
  // The front page has no heading of its own, so its title element takes the book's title. Both
  // paragraphs are first of a run, one after the scene heading and one after the break.
  EXPECT_EQ(data(package, "OEBPS/front.xhtml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" xml:lang=\"en\">\n"
            "<head>\n<meta charset=\"utf-8\"/>\n<title>The Salt Road</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n"
            "</head>\n<body>\n<section epub:type=\"bodymatter\" class=\"front\">\n"
            "<h3 class=\"scene\">Morning</h3>\n"
            "<p class=\"first\">Early.</p>\n"
            "<p class=\"scene-break\">* * *</p>\n"
            "<p class=\"first\">Later.</p>\n"
            "</section>\n</body>\n</html>\n");
  // A page that opens with a chapter is titled by the chapter's heading, not by the book.
  EXPECT_TRUE(contains(data(package, "OEBPS/chapter-001.xhtml"), "<title>Chapter 1</title>\n"));
  EXPECT_TRUE(contains(data(package, "OEBPS/chapter-001.xhtml"),
                       "<section epub:type=\"chapter\" class=\"chapter\">\n"
                       "<h2 class=\"chapter\"><span class=\"label\">Chapter 1</span></h2>\n"
                       "<p class=\"first\">Inside.</p>\n</section>\n"));
}

// Numbers are padded to two digits for parts and three for chapters. These are minimum widths, so
// 100 and 1000 just grow longer.
TEST(EpubWriter, NumbersPartsAndChaptersApartThroughTheBook) {
  std::vector<Block> content;
  for (int i = 0; i < 100; ++i) content.emplace_back(part("P"));
  for (int i = 0; i < 1000; ++i) content.emplace_back(chapter("C"));
  const std::vector<std::string> all = names(write_epub(book(content), kModified));
  // The 5 counts the fixed entries; this book has no title page and, as it begins with a part, no
  // front page. The assertion comes first because the lines below index up to 5 + 100 + 98.
  ASSERT_EQ(all.size(), 5u + 1100u);
  EXPECT_EQ(all[5], "OEBPS/part-01.xhtml");
  EXPECT_EQ(all[5 + 99], "OEBPS/part-100.xhtml");
  EXPECT_EQ(all[5 + 100], "OEBPS/chapter-001.xhtml");
  EXPECT_EQ(all[5 + 100 + 98], "OEBPS/chapter-099.xhtml");
  EXPECT_EQ(all.back(), "OEBPS/chapter-1000.xhtml");
}

TEST(EpubWriter, WritesHeadings) {
  // An empty label or title leaves out its span, but a label of one space is kept, so the test is
  // for emptiness and not for blankness. Scene headings have no spans and join the two with " / ",
  // which is dropped when either is missing.
  const std::tuple<HeadingRole, const char*, const char*, const char*> cases[] = {
      {HeadingRole::Part, "Part I", "Arrival",
       "<h1 class=\"part\"><span class=\"label\">Part I</span><span "
       "class=\"title\">Arrival</span></h1>\n"},
      {HeadingRole::Chapter, "", "Dawn & Dusk",
       "<h2 class=\"chapter\"><span class=\"title\">Dawn &amp; Dusk</span></h2>\n"},
      {HeadingRole::Chapter, "", "", "<h2 class=\"chapter\"></h2>\n"},
      {HeadingRole::Chapter, " ", "",
       "<h2 class=\"chapter\"><span class=\"label\"> </span></h2>\n"},
      {HeadingRole::Scene, "Scene 2", "Night", "<h3 class=\"scene\">Scene 2 / Night</h3>\n"},
      {HeadingRole::Scene, "", "<Night>", "<h3 class=\"scene\">&lt;Night&gt;</h3>\n"},
      {HeadingRole::Scene, "", "", "<h3 class=\"scene\"></h3>\n"},
  };
  for (auto [role, label, title, markup] : cases) {
    EXPECT_EQ(heading_tag(role, label, title), markup) << label << "/" << title;
  }
}

// The fallback is for the page's title element and the contents, where an empty text would leave
// nothing to show or click. The heading in the text stays empty, as the author left it.
TEST(EpubWriter, GivesAnEmptyPlaceTheBooksTitleInPageAndContents) {
  const Package package = write_epub(book({chapter("", ""), text("x")}), kModified);
  const std::string document = data(package, "OEBPS/chapter-001.xhtml");
  EXPECT_TRUE(contains(document, "<title>The Salt Road</title>"));
  EXPECT_TRUE(contains(document, "<h2 class=\"chapter\"></h2>\n"));
  EXPECT_EQ(nav_list(package), "<li><a href=\"chapter-001.xhtml\">The Salt Road</a></li>\n");
}

// The page titles and the contents fall back twice here: the chapter has no heading, so the book's
// title is used, and as that is blank too, "Untitled" takes its place.
TEST(EpubWriter, CallsABlankTitleUntitledWhereReadersShowIt) {
  ExportModel model = book({chapter("", "")}, true);
  model.title = " \t";
  const Package package = write_epub(model, kModified);
  EXPECT_TRUE(contains(data(package, "OEBPS/content.opf"), "<dc:title>Untitled</dc:title>\n"));
  for (const char* document : {"OEBPS/title.xhtml", "OEBPS/chapter-001.xhtml"}) {
    EXPECT_TRUE(contains(data(package, document), "<title>Untitled</title>")) << document;
  }
  EXPECT_TRUE(contains(data(package, "OEBPS/title.xhtml"),
                       "<h1 class=\"book-title\"> \t</h1>\n"));  // the page shows it as it is
  // The title page isn't listed once the book has a chapter; it gets an item only when it is the
  // sole page.
  EXPECT_EQ(nav_list(package), "<li><a href=\"chapter-001.xhtml\">Untitled</a></li>\n");
}

TEST(EpubWriter, TagsTheLanguageAndChoosesTheFrenchTexts) {
  struct Case {
    const char* language;
    const char* tag;
    const char* nav_title;
    const char* kind;
  };
  // A blank language becomes "en". "FR" shows that the French texts are chosen without regard to
  // case while the tag keeps its spelling. "a&b" is no real language, but it is only escaped and
  // gets the English texts.
  const Case cases[] = {{"   ", "en", "Contents", "a novel"},
                        {"", "en", "Contents", "a novel"},
                        {" fr-CA ", "fr-CA", "Sommaire", "roman"},
                        {"FR", "FR", "Sommaire", "roman"},
                        {"a&b", "a&amp;b", "Contents", "a novel"}};
  for (const Case& test : cases) {
    ExportModel model = book({chapter("Chapter 1")}, true);
    model.language = test.language;
    const Package package = write_epub(model, kModified);
    const std::string lang = std::string("lang=\"") + test.tag + "\" xml:lang=\"" + test.tag + "\"";
    // The same tag must appear on each XHTML page, in lang and in xml:lang, and not just in the
    // package document.
    for (const char* document :
         {"OEBPS/nav.xhtml", "OEBPS/title.xhtml", "OEBPS/chapter-001.xhtml"}) {
      EXPECT_TRUE(contains(data(package, document), lang)) << test.language << " " << document;
    }
    const std::string opf = data(package, "OEBPS/content.opf");
    // The ">" and line feed pin the attribute to the end of the package element's opening tag.
    EXPECT_TRUE(contains(opf, std::string("xml:lang=\"") + test.tag + "\">\n")) << test.language;
    EXPECT_TRUE(contains(opf, std::string("<dc:language>") + test.tag + "</dc:language>"));
    EXPECT_TRUE(contains(data(package, "OEBPS/nav.xhtml"),
                         std::string("<title>") + test.nav_title + "</title>"));
    EXPECT_TRUE(
        contains(data(package, "OEBPS/nav.xhtml"), std::string("<h1>") + test.nav_title + "</h1>"));
    EXPECT_TRUE(contains(data(package, "OEBPS/title.xhtml"),
                         std::string("<p class=\"kind\">") + test.kind + "</p>"));
  }
}

TEST(EpubWriter, LeavesOutABlankAuthor) {
  ExportModel model = book({}, true);
  // A no-break space between ordinary ones still makes a blank author, so the title page has no
  // author paragraph at all.
  model.author = " \u00a0 ";
  const Package package = write_epub(model, kModified);
  EXPECT_TRUE(contains(data(package, "OEBPS/content.opf"),
                       "</dc:title>\n\n<dc:language>"));  // the creator's line stays empty
  EXPECT_FALSE(contains(data(package, "OEBPS/title.xhtml"), "class=\"author\""));
  // Trimming and escaping both apply: the outer spaces go and the angle brackets become entities.
  model.author = "  Anne <Dupont> ";
  EXPECT_TRUE(contains(data(write_epub(model, kModified), "OEBPS/title.xhtml"),
                       "<p class=\"author\">Anne &lt;Dupont&gt;</p>\n"));
}

// A run starts after a heading or a scene break. Dialogue counts as a member of it, so the
// paragraph after the opening dialogue is no longer first.
TEST(EpubWriter, ClassesTheParagraphsByTheirPlaceInARun) {
  const Heading scene{HeadingRole::Scene, std::nullopt, "", "Night"};
  const std::vector<Block> content = {chapter("Chapter 1"),
                                      Dialogue{{exports::Run{"Go.", false, false}}},
                                      text("After dialogue."),
                                      text("After text."),
                                      scene,
                                      text("After a scene."),
                                      SceneBreak{},
                                      Dialogue{{exports::Run{"Now.", false, false}}}};
  struct Case {
    Paragraphs paragraphs;
    std::vector<std::string> lines;
  };
  // Only the English scheme marks the start of a run, with "first" alone on a paragraph and next
  // to "dialogue" on a dialogue. The other two schemes expect the same markup as each other; they
  // differ in the style sheet.
  const Case cases[] = {
      {Paragraphs::English,
       {"<p class=\"dialogue first\">\u2014\u00a0Go.</p>", "<p>After dialogue.</p>",
        "<p>After text.</p>", "<p class=\"first\">After a scene.</p>",
        "<p class=\"dialogue first\">\u2014\u00a0Now.</p>"}},
      {Paragraphs::French,
       {"<p class=\"dialogue\">\u2014\u00a0Go.</p>", "<p>After dialogue.</p>", "<p>After text.</p>",
        "<p>After a scene.</p>", "<p class=\"dialogue\">\u2014\u00a0Now.</p>"}},
      {Paragraphs::Block,
       {"<p class=\"dialogue\">\u2014\u00a0Go.</p>", "<p>After dialogue.</p>", "<p>After text.</p>",
        "<p>After a scene.</p>", "<p class=\"dialogue\">\u2014\u00a0Now.</p>"}},
  };
  for (const Case& test : cases) {
    ExportModel model = book(content);
    model.settings.paragraphs = test.paragraphs;
    const std::string document = data(write_epub(model, kModified), "OEBPS/chapter-001.xhtml");
    // Each search begins where the last line was found, so the lines must also come in this order.
    // After a miss the position stays put, and the remaining lines are still checked.
    std::size_t at = 0;
    for (const std::string& line : test.lines) {
      const std::size_t found = document.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << line;
      at = found == std::string::npos ? at : found;
    }
  }
  // The number passed is the paragraph's index in the model's content, which decides whether it is
  // first: index 1 follows another paragraph, index 0 opens the book. The text comes from the runs
  // passed in, not from the block at that index.
  const ExportModel model = book({text("a"), text("b")});
  const std::vector<exports::Run> runs = {{"a\r\nb <", false, false}, {"&", true, false}};
  // The pair "\r\n" gives a single br, and the italic run becomes em with its ampersand escaped.
  EXPECT_EQ(epub_paragraph(model, 1, runs, false), "<p>a<br/>b &lt;<em>&amp;</em></p>\n");
  EXPECT_EQ(epub_paragraph(model, 0, {}, false), "<p class=\"first\"></p>\n");
}

// Each face, paragraph scheme and spacing occurs at least once, though not in all combinations.
TEST(EpubWriter, SetsTheStyleSheetFromTheSettings) {
  struct Case {
    Face face;
    Paragraphs paragraphs;
    Spacing spacing;
    const char* family;
    const char* p_rule;
    const char* dialogue_rule;
  };
  // The gap between paragraphs depends on scheme and spacing together. Tight gives 0em where
  // paragraphs are indented but 0.45em for Block, which has no indent and would otherwise show no
  // boundary between paragraphs. Block with Airy gives 0.9em. The dialogue rule has the same
  // indent as the paragraph rule in each case.
  const Case cases[] = {
      {Face::Serif, Paragraphs::Block, Spacing::Tight,
       "font-family: \"Literata\", Georgia, \"Times New Roman\", serif;",
       "p { margin: 0 0 0.45em 0; text-indent: 0; orphans: 2; widows: 2; }",
       "p.dialogue { text-indent: 0; }"},
      {Face::Sans, Paragraphs::English, Spacing::Tight,
       "font-family: \"Inter\", \"Helvetica Neue\", Arial, sans-serif;",
       "p { margin: 0 0 0em 0; text-indent: 1.5em; orphans: 2; widows: 2; }",
       "p.dialogue { text-indent: 1.5em; }"},
      {Face::Slab, Paragraphs::French, Spacing::Normal,
       "font-family: \"Bitter\", Georgia, \"Times New Roman\", serif;",
       "p { margin: 0 0 0.45em 0; text-indent: 1.5em; orphans: 2; widows: 2; }",
       "p.dialogue { text-indent: 1.5em; }"},
      {Face::Mono, Paragraphs::French, Spacing::Tight,
       "font-family: \"iA Writer Duo S\", \"Courier New\", Courier, monospace;",
       "p { margin: 0 0 0em 0; text-indent: 1.5em;", "p.dialogue { text-indent: 1.5em; }"},
      {Face::Machine, Paragraphs::Block, Spacing::Airy,
       "font-family: \"Courier Prime\", \"Courier New\", Courier, monospace;",
       "p { margin: 0 0 0.9em 0; text-indent: 0;", "p.dialogue { text-indent: 0; }"},
  };
  for (const Case& test : cases) {
    ExportModel model = book({});
    model.settings.face = test.face;
    model.settings.paragraphs = test.paragraphs;
    model.settings.spacing = test.spacing;
    const std::string css = data(write_epub(model, kModified), "OEBPS/style.css");
    // The expected text includes the lines around it, so the font family has to be the second
    // declaration of the body rule and not just occur somewhere.
    EXPECT_TRUE(contains(css, std::string("body {\n  margin: 0;\n  ") + test.family + "\n"))
        << test.family;
    EXPECT_TRUE(contains(css, test.p_rule)) << test.p_rule;
    EXPECT_TRUE(contains(css, test.dialogue_rule)) << test.dialogue_rule;
  }
  // The baseline book is used for the joints between the sheet's sections: its opening comment,
  // the blank lines between blocks and the last rule with its single line feed.
  const std::string css = data(write_epub(book({}), kModified), "OEBPS/style.css");
  EXPECT_TRUE(
      css.starts_with("/* The book's look. The face is named, not embedded: a reader "
                      "without it uses its own font. */\nhtml { font-size: 100%; }\n"));
  EXPECT_TRUE(contains(css, "}\n\n/* paragraphs: indented, the first of a run flush */\np {"));
  EXPECT_TRUE(contains(css, "\n\nnav h1 { font-weight: normal;"));
  EXPECT_TRUE(css.ends_with("nav a { color: inherit; text-decoration: none; }\n"));
}

// Called without a time, write_epub must take the current one, so only the form of the stamp can
// be checked.
TEST(EpubWriter, StampsTheModificationTimeOfTheExport) {
  const Package package = write_epub(book({}));
  const std::string opf = data(package, "OEBPS/content.opf");
  const auto at = opf.find("<meta property=\"dcterms:modified\">");
  ASSERT_NE(at, std::string::npos);
  // 34 is the length of the opening meta tag and 20 that of a stamp such as 2024-02-29T23:59:59Z.
  // The closing tag is therefore expected at 34 + 20 = 54, which rules out fractions of a second
  // or a numeric offset.
  const std::string stamp = opf.substr(at + 34, 20);
  // The century is as much as can be expected of a clock; it holds for years from 2000 to 2099.
  EXPECT_EQ(stamp.substr(0, 2), "20");
  EXPECT_EQ(stamp.back(), 'Z');
  EXPECT_EQ(opf.substr(at + 54, 7), "</meta>");
}

}  // namespace
}  // namespace tansel::exports
