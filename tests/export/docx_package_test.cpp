// DOCX files written by the export, opened by other programs: every part is well-formed XML
// (xmllint), LibreOffice lays each one out as PDF pages of the look's paper, and python-docx
// reads the paragraphs, styles, sections and running heads the model asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/commands.h"
#include "export/document_texts.h"
#include "package_support.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;
using nlohmann::json;

// One export feeds three checks: export_all writes each package model to disk and returns it
// beside its path, so a test can work out from the model what an outside program should report
// about the file. The expectations come from page_range for the PDF pages and from
// expected_paragraphs for the text and styles. Each test exports again into its own temporary
// folder, so none depends on files another has left.
struct Exported {
  std::string name;
  ExportModel model;
  std::filesystem::path path;
};

// Every package model written as `<folder>/<name>.docx` through the file export.
std::vector<Exported> export_all(const std::filesystem::path& folder) {
  std::vector<Exported> all;
  // The reference is not const because the model is moved into the result once the export has
  // finished with it.
  for (NamedModel& named : package_models()) {
    auto file =
        run_export_file(folder / "libraries" / named.name, named.model, Format::Docx, {}, {});
    // The message is evaluated only when the check fails, so error() is not called on a successful
    // result. A failed model is reported and left out, and the others still get tested.
    EXPECT_TRUE(file) << named.name << ": " << file.error().display();
    if (!file) continue;
    const std::filesystem::path path = folder / (named.name + ".docx");
    // This overload throws if the target exists, so the model names must differ from each other as
    // well as be usable as file names.
    std::filesystem::copy_file(file->path, path);
    all.push_back({named.name, std::move(named.model), path});
  }
  return all;
}

bool is_book_look(const ExportModel& model) {
  return model.settings.style == Style::Book;
}

TEST(DocxPackage, EveryPartIsWellFormedXmlAndDeflated) {
  TempFolder folder;
  std::vector<std::string> arguments = {"xmllint", "--noout"};
  for (const Exported& exported : export_all(folder.path())) {
    const std::vector<ZipRecord> records = read_zip(exported.path);
    // The book look has one part more than the manuscript, which agrees with the reader test
    // below, where only the book has a footer.
    EXPECT_EQ(records.size(), is_book_look(exported.model) ? 10u : 9u) << exported.name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_FALSE(records[i].stored) << exported.name << " " << records[i].name;
      // Part names inside a DOCX hold folders, as in word/document.xml, so the index stands in for
      // them and keeps all the files in one flat folder.
      const std::filesystem::path part =
          folder.path() / (exported.name + "-" + std::to_string(i) + ".xml");
      // The unnamed stream closes at the end of the statement, so the data is on disk before
      // xmllint starts. Binary mode leaves the bytes unchanged.
      std::ofstream(part, std::ios::binary) << records[i].data;
      arguments.push_back(part.string());
    }
  }
  const ProgramRun run = run_program(arguments, true);
  EXPECT_EQ(run.status, 0) << run.output;
  // With --noout, xmllint is silent on well-formed input, so this also catches warnings that leave
  // the status at 0.
  EXPECT_EQ(run.output, "");
}

// The fewest pages: the title page, and a new page for the text before the first part or
// chapter and for each of them; the most: as many again as a page of 150 words could add.
std::pair<std::size_t, std::size_t> page_range(const ExportModel& model) {
  std::size_t opened = 0;
  std::size_t words = 0;
  for (std::size_t i = 0; i < model.content.size(); ++i) {
    const Block& block = model.content[i];
    const auto* heading = std::get_if<Heading>(&block);
    // The first block counts once whatever its kind. With a title page, then a paragraph, a
    // chapter, a scene and a chapter, opened is 3 and the fewest pages are 4.
    if (i == 0 || (heading != nullptr && heading->role != HeadingRole::Scene)) ++opened;
    // This counts high on purpose of the upper bound: "It was " followed by "late" gives 3 + 1 = 4
    // for three words, which can only raise the most pages allowed.
    for (const exports::Run& run : block_runs(block))
      words += 1 + std::count(run.text.begin(), run.text.end(), ' ');
  }
  // A model with no content and no title page still prints one blank page, hence the floor of 1.
  // For 400 words the upper bound adds 400 / 150 + 1 = 3 pages.
  const std::size_t fewest = std::max<std::size_t>(1, (model.settings.title_page ? 1 : 0) + opened);
  return {fewest, fewest + words / 150 + 1};
}

TEST(DocxPackage, LibreOfficeLaysEveryModelOutOnItsPaper) {
  TempFolder folder;
  const std::vector<Exported> all = export_all(folder.path());
  // A profile of its own, so that no other office process or earlier run interferes.
  std::vector<std::string> arguments = {
      "soffice",      "--headless",
      "--norestore",  "-env:UserInstallation=file://" + (folder.path() / "profile").string(),
      "--convert-to", "pdf",
      "--outdir",     (folder.path() / "pdf").string()};
  for (const Exported& exported : all) arguments.push_back(exported.path.string());
  // A single run converts every file, so its output is repeated in the later messages about a
  // missing PDF.
  const ProgramRun run = run_program(arguments, true);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const Exported& exported : all) {
    SCOPED_TRACE(exported.name);
    const std::filesystem::path pdf = folder.path() / "pdf" / (exported.name + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << run.output;
    const std::vector<PdfPageSize> pages = page_sizes(pdf);
    const auto [fewest, most] = page_range(exported.model);
    EXPECT_GE(pages.size(), fewest);
    EXPECT_LE(pages.size(), most);
    // Points: 13 x 20 cm for the book, A4 or US letter for the manuscript.
    const PdfPageSize paper = is_book_look(exported.model) ? PdfPageSize{368.5, 566.9}
                              : exported.model.settings.page_size == PageSize::A4
                                  ? PdfPageSize{595.3, 841.9}
                                  : PdfPageSize{612, 792};
    // Every page is measured, because the title page is a section of its own and sections carry
    // their own paper size.
    for (const PdfPageSize& page : pages) {
      EXPECT_NEAR(page.width, paper.width, 1.5);
      EXPECT_NEAR(page.height, paper.height, 1.5);
    }
  }
}

// The text a reader shows of a run: carriage returns and the characters XML cannot carry gone.
std::string shown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
    // dropped as control characters.
    if (byte < 0x20 && byte != '\t' && byte != '\n') continue;
    // Both characters take three bytes in UTF-8, so i moves on by 2 and the loop adds the third.
    // Near the end substr returns fewer bytes and simply does not match.
    if (text.substr(i, 3) == "\uFFFE" || text.substr(i, 3) == "\uFFFF") {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string shown(const std::vector<exports::Run>& runs) {
  std::string out;
  for (const exports::Run& run : runs) out += shown(run.text);
  return out;
}

// The paragraphs the model asks for, as [style id, text].
json expected_paragraphs(const ExportModel& model) {
  const bool book = is_book_look(model);
  const std::string author = trim_unicode_space(model.author);
  json out = json::array();
  if (model.settings.title_page) {
    // A blank author leaves no paragraph in the book, but the manuscript keeps an empty one in its
    // place.
    if (!book || !author.empty()) out.push_back({"TitleMeta", author});
    out.push_back({"Title", shown(model.title)});
    out.push_back({"Subtitle", std::string(novel_label(model))});
    if (!book) {
      if (auto by = by_label(model)) out.push_back({"Subtitle", *by});
      out.push_back({"TitleMeta", format_word_count(model)});
    }
  }
  for (std::size_t i = 0; i < model.content.size(); ++i) {
    const Block& block = model.content[i];
    // Only a book with English paragraphs styles the opening paragraph apart. opens_run can be
    // true for dialogue too, but dialogue keeps its own style below.
    const bool marked =
        book && model.settings.paragraphs == Paragraphs::English && opens_run(model, i);
    std::visit(BlockRules{
                   [&](const Paragraph& paragraph) {
                     out.push_back({marked ? "FirstParagraph" : "BodyText", shown(paragraph.runs)});
                   },
                   [&](const Dialogue& dialogue) {
                     out.push_back({"Dialogue", "\u2014\u00a0" + shown(dialogue.runs)});
                   },
                   [&](const Heading& heading) {
                     // An empty label or title takes its separator with it. "Chapter 2" and "Dawn"
                     // give two lines in one Heading2 paragraph, while a scene puts both on one
                     // line with a slash.
                     const auto texts = non_empty_texts({heading.label, heading.title});
                     switch (heading.role) {
                       case HeadingRole::Part:
                         out.push_back({"Heading1", join_texts(texts, "\n")});
                         break;
                       case HeadingRole::Chapter:
                         out.push_back({"Heading2", join_texts(texts, "\n")});
                         break;
                       case HeadingRole::Scene:
                         out.push_back({"Heading3", join_texts(texts, " / ")});
                         break;
                     }
                   },
                   [&](const SceneBreak&) {
                     out.push_back({"SceneBreak", book ? "* * *" : "#"});
                   },
               },
               block);
  }
  // A model that asks for nothing still yields one empty paragraph in the default style.
  if (out.empty()) out.push_back({"Normal", ""});
  return out;
}

TEST(DocxPackage, PythonDocxReadsTheParagraphsStylesAndHeads) {
  TempFolder folder;
  const std::string reader = std::string(TANSEL_FIXTURES) + "/../export/read_docx.py";
  for (const Exported& exported : export_all(folder.path())) {
    SCOPED_TRACE(exported.name);
    // Debian's interpreter, which has Debian's python3-docx.
    const ProgramRun run = run_program({"/usr/bin/python3", reader, exported.path.string()}, true);
    // Stopping here keeps json::parse from throwing on the output of a failed reader.
    ASSERT_EQ(run.status, 0) << run.output;
    const json read = json::parse(run.output);
    const ExportModel& model = exported.model;
    EXPECT_EQ(read["paragraphs"], expected_paragraphs(model));
    EXPECT_EQ(read["sections"], model.settings.title_page ? 2 : 1);
    EXPECT_EQ(read["title"], shown(model.title));
    EXPECT_EQ(read["author"], trim_unicode_space(model.author));
    if (is_book_look(model)) {
      EXPECT_EQ(read["header"], json::array({shown(model.title)}));
      // python-docx lays out no pages, so this 1 is text stored in the file, not a counted page
      // number.
      EXPECT_EQ(read["footer"], json::array({"1"}));
    } else {
      const std::string head = read["header"][0];
      EXPECT_TRUE(head.ends_with(" / 1")) << head;
      EXPECT_EQ(read["footer"], json::array());
    }
  }
}

}  // namespace
}  // namespace tansel::exports
