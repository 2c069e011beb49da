// The front end's models of every block kind (kinds.json) and of a French book typed with
// ordinary spaces (french.json), both written by ui/tests/export, through every writer of the
// back end: each item's text reaches the PDF, the DOCX and the EPUB, and no French line starts
// with ; : ! ? » or ends with «.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "export/docx/docx_writer.h"
#include "export/epub/epub_writer.h"
#include "package_support.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;

ExportModel golden(const std::string& name) {
  return model_from(read_fixture("models/" + name));
}

// The texts a reader must find of each block: a heading's label and title, a paragraph's or a
// dialogue line's runs.
std::vector<std::string> item_texts(const ExportModel& model) {
  std::vector<std::string> texts;
  for (const Block& block : model.content) {
    std::visit(BlockRules{
                   [&](const Heading& heading) {
                     for (const std::string& text : {heading.label, heading.title}) {
                       if (!text.empty()) texts.push_back(text);
                     }
                   },
                   [&](const Paragraph& paragraph) {
                     std::string joined;
                     for (const Run& run : paragraph.runs) joined += run.text;
                     texts.push_back(joined);
                   },
                   [&](const Dialogue& dialogue) {
                     std::string joined;
                     for (const Run& run : dialogue.runs) joined += run.text;
                     texts.push_back("\u2014" + joined);
                   },
                   [](const SceneBreak&) {},
               },
               block);
  }
  return texts;
}

// The text without its markup and without any kind of space, as each writer's text is compared.
std::string bare(std::string text) {
  text = std::regex_replace(text, std::regex("<[^>]*>"), "");
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  return std::regex_replace(text, std::regex("\\s|\u00A0|\u202F"), "");
}

std::string pdf_text(const ExportModel& model, const TempFolder& folder) {
  std::string all;
  for (const std::string& page : page_texts(write_pdf_of(model, folder))) all += page;
  return all;
}

std::string docx_text(const ExportModel& model, const TempFolder&) {
  return entry_data(write_docx(model, "2025-01-01T00:00:00Z"), "word/document.xml");
}

// The content documents in spine order; the navigation document is left out.
std::string epub_text(const ExportModel& model, const TempFolder&) {
  std::string all;
  for (const PackageEntry& entry : write_epub(model, "2025-01-01T00:00:00Z")) {
    if (entry.name.ends_with(".xhtml") && entry.name != "OEBPS/nav.xhtml") all += entry.data;
  }
  return all;
}

struct Writer {
  const char* name;
  std::function<std::string(const ExportModel&, const TempFolder&)> text;
};
const Writer kWriters[] = {{"pdf", pdf_text}, {"docx", docx_text}, {"epub", epub_text}};

TEST(EveryKindThroughEveryWriter, KeepsEachItemsText) {
  TempFolder folder;
  const ExportModel model = golden("kinds.json");
  const std::vector<std::string> texts = item_texts(model);
  ASSERT_GE(texts.size(), 14u);
  for (const Writer& writer : kWriters) {
    const std::string written = bare(writer.text(model, folder));
    for (std::string text : texts) {
      // The PDF's faces have no ballot box: both to-do marks come out as the face's blank
      // missing glyph, which the text extraction reads back as one of them. The item's own
      // text counts.
      if (writer.name == std::string_view("pdf")) {
        text = std::regex_replace(text, std::regex("^(☐|☑) "), "");
      }
      EXPECT_NE(written.find(bare(text)), std::string::npos) << writer.name << ": " << text;
    }
  }
}

TEST(FrenchPunctuationThroughEveryWriter, NeverStandsAloneAtALineEdge) {
  TempFolder folder;
  ExportModel model = golden("french.json");
  // The model comes from an English interface: the text's own spaces keep the signs in place.
  ASSERT_EQ(model.language, "en");
  for (Style style : {Style::Book, Style::Manuscript}) {
    model.settings.style = style;
    const std::vector<std::string> lines = trimmed_lines(write_pdf_of(model, folder));
    ASSERT_GT(lines.size(), 100u);
    int guillemets = 0;
    for (const std::string& line : lines) {
      guillemets += line.find("\u00AB") != std::string::npos;
      EXPECT_FALSE(std::regex_search(line, std::regex("^([;:!?]|\u00BB)"))) << line;
      EXPECT_FALSE(line.ends_with("\u00AB")) << line;
    }
    EXPECT_GT(guillemets, 10);
  }
  // A word processor and a reading system break lines at the ordinary spaces of the text: none
  // stands before a closing sign or after « in the DOCX and EPUB texts.
  const std::regex loose("( |\u00A0)([;:!?]|\u00BB)|\u00AB( |\u00A0)");
  for (const Writer& writer : {kWriters[1], kWriters[2]}) {
    std::string text = std::regex_replace(writer.text(model, folder), std::regex("<[^>]*>"), "");
    EXPECT_FALSE(std::regex_search(text, loose)) << writer.name;
    EXPECT_NE(text.find("\u202F\u00BB"), std::string::npos) << writer.name;
  }
}

}  // namespace
}  // namespace tansel::exports
