/*
 * Checks exported PDFs from end to end: a small JSON model or the generated novel is laid out and
 * written to a temporary folder, then its page sizes, fonts, text and document information are
 * read back with poppler's tools. Where extracted text is not enough, helpers unpack the file's
 * streams, measure word positions or count dark pixels. Loops over styles, faces and languages
 * write to the same file name, so each PDF is read before the next one replaces it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "export/typeset.h"
#include "novel.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using nlohmann::json;
using namespace testing;

json heading(const std::string& role, const std::string& label, const std::string& title = "") {
  return {{"type", "heading"}, {"role", role}, {"label", label}, {"title", title}};
}

// Arrays are spliced in and single objects appended, so the result stays one flat list of blocks:
// a heading followed by prose(3) gives four entries, not two. An empty array adds nothing.
json concat(std::initializer_list<json> parts) {
  json all = json::array();
  for (const json& part : parts) {
    if (part.is_array()) {
      all.insert(all.end(), part.begin(), part.end());
    } else {
      all.push_back(part);
    }
  }
  return all;
}

// Lines of blanks alone are dropped, but the rest keep their indentation. A page without text
// gives an empty list, so callers that take front() or back() rely on the page having some.
std::vector<std::string> lines_of(const std::string& page) {
  std::vector<std::string> lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Letter-spaced lines come out of pdftotext with spaces inside words, and no-break spaces as
// plain ones: compare without either.
std::string squeezed(const std::string& line) {
  // The no-break space is two bytes in UTF-8, so it is first replaced as a whole; the erase below
  // works on single characters.
  std::string out = std::regex_replace(line, std::regex("\u00A0"), " ");
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}
std::vector<std::string> squeezed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(squeezed(line));
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PdfExport, HasThePageSizeOfItsStyle) {
  struct Case {
    const char* style;
    const char* page_size;
    double width, height;
  };
  // Sizes are in points, 72 to the inch: A4 is 210 by 297 mm, and 368.504 by 566.929 is 130 by 200
  // mm. The book style has the same page for both settings, which is why its two rows agree.
  const Case cases[] = {
      {"manuscript", "a4", 595.276, 841.89},
      {"manuscript", "letter", 612, 792},
      {"book", "a4", 368.504, 566.929},
      {"book", "letter", 368.504, 566.929},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    json model = model_json(c.style, true, "en", prose(12));
    model["settings"]["pageSize"] = c.page_size;
    auto sizes = page_sizes(write_pdf_of(model_from(model), folder));
    // A title page and at least one text page, so that both kinds are measured.
    ASSERT_GE(sizes.size(), 2u) << c.style;
    for (const PdfPageSize& size : sizes) {
      EXPECT_NEAR(size.width, c.width, 0.01) << c.style << " " << c.page_size;
      EXPECT_NEAR(size.height, c.height, 0.01) << c.style << " " << c.page_size;
    }
  }
}

TEST(PdfExport, EmbedsEveryFontAsASubset) {
  TempFolder folder;
  for (const char* face : {"serif", "sans", "slab", "mono", "machine"}) {
    // The runs use each combination of bold and italic, so that all four styles of the face have
    // to be embedded.
    json content = concat({heading("part", "Part One"), heading("chapter", "Chapter 1", "Dust"),
                           json{{"type", "paragraph"},
                                {"runs",
                                 {{{"text", "Plain, "}},
                                  {{"text", "italic, "}, {"italic", true}},
                                  {{"text", "bold, "}, {"bold", true}},
                                  {{"text", "both."}, {"italic", true}, {"bold", true}}}}},
                           prose(4)});
    json model = model_json("book", true, "en", content);
    model["settings"]["face"] = face;
    auto fonts = font_lines(write_pdf_of(model_from(model), folder));
    // The face's four styles plus the accents (Geist, Geist Serif).
    EXPECT_GE(fonts.size(), 6u) << face;
    std::set<std::string> names;
    for (const std::string& line : fonts) {
      std::istringstream columns(line);
      std::string name, type;
      columns >> name;
      // Cuts the subset tag off, so "ABCDEF+Name" counts as "Name". In a name without a plus sign,
      // npos + 1 wraps to 0 and the whole name is kept.
      names.insert(name.substr(name.find('+') + 1));
      // The three columns of pdffonts tell whether the font is embedded, whether it is a subset,
      // and whether it has a map back to Unicode.
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(\byes\s+yes\s+yes\b)")))
          << face << ": " << line;
      // A subset's name starts with six capitals and a plus sign, as the PDF format asks.
      EXPECT_TRUE(std::regex_match(name, std::regex(R"([A-Z]{6}\+.+)"))) << face << ": " << name;
    }
    // Bold and italic are faces of their own (a variable face's instance may carry the file's
    // name, or a name of the PDF writer's own).
    EXPECT_GE(names.size(), 4u) << face;
  }
}

TEST(PdfExport, ExtractsTheTextInReadingOrder) {
  TempFolder folder;
  json content = concat({heading("chapter", "Chapter 1", "Dust"), prose(3),
                         json{{"type", "dialogue"}, {"runs", {{{"text", "Who goes there?"}}}}},
                         json{{"type", "sceneBreak"}}, prose(1)});
  for (const char* style : {"manuscript", "book"}) {
    auto pages =
        page_texts(write_pdf_of(model_from(model_json(style, false, "en", content)), folder));
    std::string all;
    for (const std::string& page : pages) all += page;
    // Line ends and hyphens aside, the words come in the model's order.
    std::string flat = std::regex_replace(all, std::regex("\u00A0"), " ");
    // A hyphen at a line end becomes a space, so a word split there comes out in two parts; the
    // expected phrases are therefore short. A hyphen beside other white space leaves several
    // spaces, which the next pass joins.
    flat = std::regex_replace(flat, std::regex(R"(-\n|\s+)"), " ");
    flat = std::regex_replace(flat, std::regex(R"(\s+)"), " ");
    // The dash before "Who goes there?" is not in the model's text: the layout adds it to a
    // dialogue block.
    std::vector<std::string> expected{
        "Dust",           "The caravan left",       "Nobody spoke of the well",
        "In the evening", "\u2014 Who goes there?", "The caravan left"};
    // Each search starts where the last match ended. The second "The caravan left" can thus only
    // be met after the dialogue, in the paragraph that follows the scene break.
    std::size_t at = 0;
    for (const std::string& part : expected) {
      std::size_t found = flat.find(part, at);
      ASSERT_NE(found, std::string::npos) << style << ": " << part;
      at = found + part.size();
    }
  }
}

TEST(PdfExport, KeepsTheTextOfLigaturesAndAccents) {
  TempFolder folder;
  // "office", "staff", "flew" and "first" hold ffi, ff, fl and fi, which a font may draw as single
  // glyphs; the extracted text must still have the separate letters.
  const std::string text =
      "The office staff flew first to Île-de-France, fifty \u0153uvres in hand.";
  for (const char* face : {"serif", "sans", "slab", "mono", "machine"}) {
    nlohmann::json model =
        model_json("book", false, "en", {{{"type", "paragraph"}, {"runs", {{{"text", text}}}}}});
    model["settings"]["face"] = face;
    std::string all;
    for (const std::string& page : page_texts(write_pdf_of(model_from(model), folder))) all += page;
    std::string flat = std::regex_replace(all, std::regex(R"(-\n|\s+)"), " ");
    EXPECT_TRUE(contains(flat, "office staff flew first to")) << face << ": " << flat;
    EXPECT_TRUE(contains(flat, "fifty \u0153uvres in hand.")) << face << ": " << flat;
  }
}

TEST(PdfExport, ManuscriptNumbersEveryPageButTheTitlePage) {
  TempFolder folder;
  json content = concat({heading("chapter", "Chapter 1", "Dust"), prose(20)});
  auto with_title =
      page_texts(write_pdf_of(model_from(model_json("manuscript", true, "en", content)), folder));
  ASSERT_GE(with_title.size(), 3u);
  EXPECT_FALSE(contains(with_title[0], "THE SALT ROAD / ")) << with_title[0];
  // The title page is not counted: the second sheet, pages[1], is expected to carry number 1.
  // Without a title page the first sheet carries it, as checked below.
  for (std::size_t i = 1; i < with_title.size(); ++i) {
    // The head leads each page, the opening page included.
    EXPECT_EQ(lines_of(with_title[i]).front(), "Marsh / THE SALT ROAD / " + std::to_string(i));
  }
  auto without =
      page_texts(write_pdf_of(model_from(model_json("manuscript", false, "en", content)), folder));
  EXPECT_EQ(lines_of(without[0]).front(), "Marsh / THE SALT ROAD / 1");

  // With no author, the name goes together with its slash, so the head starts at the title.
  json no_author = model_json("manuscript", false, "en", content);
  no_author["author"] = "";
  auto bare = page_texts(write_pdf_of(model_from(no_author), folder));
  EXPECT_EQ(lines_of(bare[0]).front(), "THE SALT ROAD / 1");
}

TEST(PdfExport, ManuscriptTitlePageInEnglishAndFrench) {
  TempFolder folder;
  json english = model_json("manuscript", true, "en", prose(1));
  // The count is shown to the nearest hundred: 1,234,567 becomes 1,234,600, where cutting off
  // would give 1,234,500.
  english["words"] = 1234567;
  auto en = lines_of(page_texts(write_pdf_of(model_from(english), folder))[0]);
  EXPECT_EQ(en, (std::vector<std::string>{"Ada Marsh", "THE SALT ROAD", "a novel", "by Ada Marsh",
                                          "About 1,234,600 words"}));
  json french = english;
  // A tag with a region must still select the French wording and number grouping.
  french["language"] = "fr-CA";
  french["content"] = prose(1, "fr");
  auto fr = lines_of(page_texts(write_pdf_of(model_from(french), folder))[0]);
  // Both sides are squeezed, so the comparison holds whether the number's groups are parted by
  // plain or by no-break spaces.
  EXPECT_EQ(squeezed(fr),
            squeezed(std::vector<std::string>{"Ada Marsh", "THE SALT ROAD", "roman",
                                              "par Ada Marsh", "Environ 1 234 600 mots"}));
}

TEST(PdfExport, BookOpeningsHaveNoHeadOrFolio) {
  TempFolder folder;
  json content = concat({heading("part", "Part One"), heading("chapter", "Chapter 1", "Dust"),
                         prose(12), heading("chapter", "Chapter 2"), prose(2)});
  auto pages =
      page_texts(write_pdf_of(model_from(model_json("book", true, "en", content)), folder));
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(squeezed(lines_of(pages[0])),
            (std::vector<std::string>{"ADAMARSH", "TheSaltRoad", "anovel"}));
  // Part and chapter: two opening pages in a row, each on its own page.
  EXPECT_EQ(squeezed(lines_of(pages[1])), (std::vector<std::string>{"PARTONE"}));
  EXPECT_EQ(lines_of(pages[2])[0], "Chapter 1");
  EXPECT_EQ(lines_of(pages[2])[1], "Dust");
  // The title page is left out of the count, so pages[3] carries folio 3: the part is page 1 and
  // the first chapter's opening page 2, both without showing it.
  for (std::size_t i = 3; i < pages.size(); ++i) {
    auto lines = lines_of(pages[i]);
    bool opening = contains(pages[i], "Chapter 2");
    // Comparing two truth values checks both directions: an ordinary page must have the head, and
    // the opening of Chapter 2 must lack it. The folio check below works the same way.
    EXPECT_EQ(squeezed(lines.front()) == "THESALTROAD", !opening) << i;
    EXPECT_EQ(lines.back() == std::to_string(i), !opening) << i << ": " << lines.back();
  }
}

TEST(PdfExport, StartsAChapterOnTheFirstTextPageWithoutAnEmptyPage) {
  TempFolder folder;
  json content =
      concat({heading("chapter", "Chapter 1"), heading("chapter", "Chapter 2"), prose(1)});
  for (const char* style : {"manuscript", "book"}) {
    auto pages =
        page_texts(write_pdf_of(model_from(model_json(style, true, "en", content)), folder));
    // Title page, a page with Chapter 1 alone, and Chapter 2 with its paragraph. An additional
    // break before the first chapter would make a fourth page.
    ASSERT_EQ(pages.size(), 3u) << style;
    // The book style keeps the label's case, while the manuscript sets it in capitals. One side
    // has to be a std::string, since two plain pointers would compare addresses and not text.
    EXPECT_TRUE(contains(pages[1], style == std::string("book") ? "Chapter 1" : "CHAPTER 1"))
        << style;
    EXPECT_TRUE(contains(pages[2], style == std::string("book") ? "Chapter 2" : "CHAPTER 2"))
        << style;
  }
}

TEST(PdfExport, NeverEndsAPageWithASceneTitle) {
  TempFolder folder;
  // Shift a scene title through every position at the foot of the first pages.
  for (int before = 1; before <= 8; ++before) {
    json content = concat({prose(before), heading("scene", "Scene 2", "Night"), prose(3)});
    for (const char* style : {"manuscript", "book"}) {
      auto pages =
          page_texts(write_pdf_of(model_from(model_json(style, false, "en", content)), folder));
      for (const std::string& page : pages) {
        auto lines = lines_of(page);
        // This relies on each book page ending in a folio. The content has no part or chapter
        // heading, whose opening page would show none, and then a line of text would be dropped
        // instead.
        if (style == std::string("book")) lines.pop_back();  // the folio
        EXPECT_NE(lines.back(), "Scene 2 / Night") << style << " after " << before;
      }
    }
  }
}

TEST(PdfExport, HyphenatesTheBookStyleInItsLanguage) {
  TempFolder folder;
  const std::pair<const char*, const char*> long_words[] = {
      {"en",
       "Notwithstanding their extraordinarily uncompromising determination, the administrators "
       "systematically misunderstood the overwhelmingly characteristic responsibilities of "
       "international representatives, unquestionably disproportionate consequences included."},
      {"fr",
       "Néanmoins, les administrateurs incontestablement déterminés méconnaissaient "
       "systématiquement les responsabilités extraordinairement caractéristiques des "
       "représentants internationaux, conséquences disproportionnées comprises."}};
  for (auto [language, text] : long_words) {
    nlohmann::json content = nlohmann::json::array();
    for (int i = 0; i < 6; ++i)
      content.push_back({{"type", "paragraph"}, {"runs", {{{"text", text}}}}});
    // The layout mode is needed here because it keeps the hyphens at line ends; the default mode
    // may join the split words again.
    auto pages = page_texts(
        write_pdf_of(model_from(model_json("book", false, language, content)), folder), true);
    int hyphenated = 0;
    for (const std::string& page : pages) {
      for (const std::string& line : lines_of(page)) {
        // Counts a line whose last hyphen follows a character that is neither a space nor a
        // hyphen, so a dash standing alone is not taken for a divided word.
        hyphenated += std::regex_search(line, std::regex(R"([^\s-]-$)"));
      }
    }
    EXPECT_GT(hyphenated, 0) << language;
    // The manuscript is never hyphenated.
    auto manuscript = page_texts(
        write_pdf_of(model_from(model_json("manuscript", false, language, content)), folder), true);
    for (const std::string& page : manuscript) {
      for (const std::string& line : lines_of(page)) {
        EXPECT_FALSE(std::regex_search(line, std::regex(R"([^\s-]-$)"))) << line;
      }
    }
  }
}

TEST(PdfExport, FrenchLinesNeverStartWithClosingSignsNorEndWithAnOpeningGuillemet) {
  TempFolder folder;
  ExportModel french = novel("fr", 6000);
  for (Style style : {Style::Book, Style::Manuscript}) {
    // Only the style changes between the rounds; the same long text is laid out on two page
    // widths, which moves the line ends.
    french.settings.style = style;
    auto lines = trimmed_lines(write_pdf_of(french, folder));
    ASSERT_GT(lines.size(), 100u);
    int guillemets = 0;
    for (const std::string& line : lines) {
      // Counting the lines that hold an opening guillemet shows that the text really put the rule
      // to the test; without any, the checks below would pass on nothing.
      guillemets += contains(line, "\u00AB");
      // The lines come without leading spaces of any kind, so a sign that was carried over
      // together with its no-break space is caught too. The guillemet stands outside the bracket
      // because it is two bytes long.
      EXPECT_FALSE(std::regex_search(line, std::regex("^([;:!?]|\u00BB)"))) << line;
      EXPECT_FALSE(line.ends_with("\u00AB")) << line;
    }
    EXPECT_GT(guillemets, 10);
  }
}

TEST(PdfExport, NeverBreaksBeforeClosingPunctuationAfterASpace) {
  TempFolder folder;
  // English text with spaces typed before closing signs: ICU's rules keep them on the line.
  std::string text;
  // Forty repeats make a paragraph of many lines, so that the signs fall at different places in
  // the measure.
  for (int i = 0; i < 40; ++i)
    text += "The drivers waited ) and the camels walked on ! Nobody spoke ? ";
  json model =
      model_json("book", false, "en", {{{"type", "paragraph"}, {"runs", {{{"text", text}}}}}});
  for (const std::string& line : trimmed_lines(write_pdf_of(model_from(model), folder))) {
    EXPECT_FALSE(std::regex_search(line, std::regex("^[)!?]"))) << line;
  }
}

TEST(PdfExport, SetsTheNarrowNoBreakSpaceInTheTextsOwnFace) {
  TempFolder folder;
  // The narrow spaces stand inside runs and at their edges, in upright and italic text, so each
  // style has to supply the space itself.
  json runs = {{{"text", "Quoi\u202F? Il dit\u202F: "}},
               {{"text", "\u202Fvraiment\u202F!"}, {"italic", true}},
               {{"text", "\u202F\u00AB\u202Fnon\u202F\u00BB"}}};
  json model = model_json("book", false, "fr", {{{"type", "paragraph"}, {"runs", runs}}});
  auto pdf = write_pdf_of(model_from(model), folder);
  for (const std::string& line : font_lines(pdf)) {
    // A space taken from a fallback font would add that font to the list and fail here. Literata
    // sets the text; Geist is allowed for the accents.
    EXPECT_TRUE(contains(line, "Literata") || contains(line, "Geist")) << line;
  }
  std::string all;
  for (const std::string& page : page_texts(pdf)) all += page;
  // The squeezing removes plain and no-break spaces but neither narrow ones nor line ends. The
  // match therefore needs the words on one line, with no narrow space left in the extracted text.
  EXPECT_TRUE(contains(squeezed(all), "Quoi?Ildit:vraiment!")) << all;
}

// The bottom edge of each word pdftotext finds, by page: one font and size give every line the
// same distance from its baseline, so these edges lie as far apart as the baselines.
std::vector<std::vector<double>> word_bottoms(const std::filesystem::path& pdf) {
  std::string html = run_tool({"pdftotext", "-bbox", pdf.string(), "-"});
  std::vector<std::vector<double>> pages;
  // One pattern finds both tags in document order: a page tag opens a new list, and a word tag
  // also captures its lower edge. The raw string needs its own delimiter because the pattern
  // contains a bracket followed by a quote.
  std::regex page_or_word(R"re(<page |<word [^>]*yMax="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), page_or_word);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      // Relies on the output placing each word inside a page element, so that a list is already
      // there.
      pages.back().push_back(std::stod((*it)[1].str()));
    } else {
      pages.emplace_back();
    }
  }
  return pages;
}

TEST(PdfExport, EmptySceneHeadingsKeepTheManuscriptGrid) {
  TempFolder folder;
  json empty_scene = {{"type", "heading"}, {"role", "scene"}, {"label", ""}, {"title", ""}};
  json content = json::array();
  for (int i = 0; i < 6; ++i) {
    // The content so far is an array and is spliced in first, so each round adds to it: two
    // paragraphs, an empty scene heading, one paragraph and a scene break.
    content = concat({content, prose(2), empty_scene, prose(1), json{{"type", "sceneBreak"}}});
  }
  auto pages = word_bottoms(
      write_pdf_of(model_from(model_json("manuscript", false, "en", content)), folder));
  ASSERT_GE(pages.size(), 3u);
  // 2.5 cm in points, about 70.9. The edges are measured from the top of the page downwards, so a
  // word with a smaller value belongs to the running head and is left out of the grid.
  constexpr double kTextTop = 2.5 * 72 / 2.54;  // the running head sits above it
  int lines = 0;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    std::vector<double> bottoms;
    for (double bottom : pages[page]) {
      if (bottom > kTextTop) bottoms.push_back(bottom);
    }
    ASSERT_FALSE(bottoms.empty());
    double first = *std::min_element(bottoms.begin(), bottoms.end());
    for (double bottom : bottoms) {
      // Lines are 24 points apart, counted from the page's own first line. A word 240 points below
      // it gives 10 and passes; a gap of half a line would give 10.5 and fail.
      double pitches = (bottom - first) / 24;
      EXPECT_NEAR(pitches, std::round(pitches), 0.01) << "page " << page + 1 << " at " << bottom;
      lines += bottom == first;
    }
  }
  EXPECT_GT(lines, 0);
}

// The decompressed streams of a PDF file.
std::vector<std::string> inflated_streams(const std::filesystem::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> streams;
  // Searches the raw bytes and does not parse the PDF's objects; what lies between the two markers
  // is tried as zlib data.
  for (std::size_t at = bytes.find("stream\n"); at != std::string::npos;
       at = bytes.find("stream\n", at)) {
    at += 7;
    std::size_t end = bytes.find("\nendstream", at);
    if (end == std::string::npos) break;
    // uncompress does not tell how much room it lacks, so the buffer grows fourfold from 64 KiB up
    // to 64 MiB until the data fits. Any other error means that this is not a zlib stream, and it
    // is passed over.
    for (uLongf room = 1 << 16; room <= (64u << 20); room *= 4) {
      std::string out(room, '\0');
      uLongf size = room;
      int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                              reinterpret_cast<const Bytef*>(bytes.data() + at), end - at);
      if (status == Z_BUF_ERROR) continue;
      if (status == Z_OK) streams.push_back(out.substr(0, size));
      break;
    }
    // Moving past the whole marker matters: the tail of "endstream" followed by a line end would
    // otherwise be taken for the start of another stream.
    at = end + 10;  // past "\nendstream"
  }
  return streams;
}

TEST(PdfText, LigaturesMapBackToTheirLetters) {
  TempFolder folder;
  json model =
      model_json("book", false, "en",
                 {{{"type", "paragraph"},
                   {"runs", {{{"text", "The office staff flew first, fifty fine affairs."}}}}}});
  std::string maps;
  for (const std::string& stream : inflated_streams(write_pdf_of(model_from(model), folder))) {
    // This operator occurs in the maps from glyphs to Unicode, so it picks them out from page
    // contents and font data.
    if (contains(stream, "beginbfchar")) maps += stream;
  }
  ASSERT_FALSE(maps.empty());
  // Literata sets "fi" and "ff" as ligatures: their glyphs stand for two letters each.
  EXPECT_TRUE(contains(maps, "<00660069>")) << maps;
  // The map gives the letters as UTF-16 in hexadecimal: 0066 is f and 0069 is i, so one glyph
  // leads to two characters.
  EXPECT_TRUE(contains(maps, "<00660066>")) << maps;
  // U+FB00 to U+FB06 are the ready-made ligature characters. A glyph mapped to one of them would
  // look right, but a search for plain letters would miss the word.
  EXPECT_FALSE(std::regex_search(maps, std::regex("<FB0[0-6]>"))) << maps;
}

TEST(PdfText, TrackedCapitalsExtractAsWords) {
  TempFolder folder;
  json content = concat({heading("part", "Part One"), heading("chapter", "Chapter 1"), prose(8)});
  auto pages =
      page_texts(write_pdf_of(model_from(model_json("book", true, "en", content)), folder));
  ASSERT_GE(pages.size(), 4u);
  // Here the lines are compared as they come, without squeezing: the wide letter spacing must not
  // be extracted as spaces inside the words, while the real word spaces must survive.
  EXPECT_EQ(lines_of(pages[0]).front(), "ADA MARSH");
  EXPECT_EQ(lines_of(pages[1]).front(), "PART ONE");
  EXPECT_EQ(lines_of(pages[3]).front(), "THE SALT ROAD");
}

// The share of dark pixels of a PDF's first page.
double ink(const std::filesystem::path& pdf, const TempFolder& folder) {
  std::string prefix = (folder.path() / "ink").string();
  // A low resolution is enough for a share of dark area. pdftoppm adds the page number to the
  // prefix, padded to the digits of the page count, so the name opened below fits documents of
  // fewer than ten pages.
  run_tool({"pdftoppm", "-r", "60", "-gray", "-f", "1", "-l", "1", pdf.string(), prefix});
  std::ifstream in(prefix + "-1.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one blank parts the PGM header from the pixels. Reading on with >> would also skip
  // pixel bytes that happen to have the value of a blank.
  in.get();
  std::string pixels(static_cast<std::size_t>(width) * height, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  // Zero is black in a PGM file. The cast is needed because char may be signed, and the light
  // values from 128 up would then be negative and count as dark.
  std::size_t dark = std::count_if(pixels.begin(), pixels.end(),
                                   [](char p) { return static_cast<unsigned char>(p) < 128; });
  return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

TEST(PdfText, BoldOfAVariableFaceIsEmbeddedBold) {
  TempFolder folder;
  for (const char* face : {"sans", "serif"}) {
    std::array<double, 2> shares{};
    for (bool bold : {false, true}) {
      json runs = json::array();
      for (const json& block : prose(6)) {
        // The runs of six paragraphs are gathered into one paragraph, so the plain and the bold
        // document have the same text and differ only in the flag.
        json run = block["runs"][0];
        if (bold) run["bold"] = true;
        runs.push_back(run);
      }
      json model = model_json("book", false, "en", {{{"type", "paragraph"}, {"runs", runs}}});
      model["settings"]["face"] = face;
      shares[bold] = ink(write_pdf_of(model_from(model), folder), folder);
    }
    // Bold must darken the page by more than a fifth: a plain share of 0.050 asks for over 0.060.
    // A variable font embedded at its regular weight in both cases would give nearly equal shares.
    EXPECT_GT(shares[1], shares[0] * 1.2) << face;
  }
}

TEST(PdfExport, CarriesTheTitleAndTheAuthor) {
  TempFolder folder;
  json model = model_json("book", false, "en", prose(1));
  // The title leaves ASCII in three ways: a curly apostrophe, accented letters, and a character
  // beyond U+FFFF, which takes two units in UTF-16.
  model["title"] = "L\u2019\u00C9t\u00E9 \U0001F30A";
  std::string info = run_tool({"pdfinfo", write_pdf_of(model_from(model), folder).string()});
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +L\u2019\u00C9t\u00E9 \U0001F30A\n")))
      << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Author: +Ada Marsh\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Creator: +Tansel\n"))) << info;
  model["author"] = "";
  info = run_tool({"pdfinfo", write_pdf_of(model_from(model), folder).string()});
  // An empty author leaves the entry out altogether, and does not write it with an empty value.
  EXPECT_FALSE(contains(info, "Author:")) << info;
}

TEST(PdfExport, RefusesAnotherModelFormatBeforeLayingOut) {
  json model = model_json("book", false, "en", prose(1));
  model["format"] = 2;
  // model_from also checks that the JSON was read, so format 2 has to pass the reader; the refusal
  // is expected from compile_book, before any PDF is made.
  auto book = compile_book(model_from(model));
  ASSERT_FALSE(book);
  EXPECT_EQ(book.error().display(), "bad request: export model format 2 (this Tansel reads 1)");
}

}  // namespace
}  // namespace tansel::exports
