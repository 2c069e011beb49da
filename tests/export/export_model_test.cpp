/*
 * Checks the way from a JSON export model to the typed model and on to book.json, together with
 * the small text functions that prepare languages, names, word counts and page heads. Fixture
 * files supply a valid base model, a table of edits with the expected complaints, and a full model
 * with its exact output. Error texts are compared word for word, so rewording a message in the
 * reader breaks these tests.
 */
#include "export/export_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/test_folder.h"
#include "export/book_template.h"

namespace tansel::exports {
namespace {

using nlohmann::json;

std::string fixture_text(const std::string& name) {
  return testing::read_file(std::string(TANSEL_FIXTURES) + "/export/" + name);
}

json fixture(const std::string& name) {
  return json::parse(fixture_text(name));
}

// Each case edits the base model (keys removed, values set at JSON pointers) and expects the
// model to read, or the reader's exact complaint.
TEST(ExportModelReader, AcceptsOrRefusesEachCaseWithItsText) {
  const json base = fixture("base_model.json");
  for (const json& entry : fixture("model_cases.json")) {
    std::string name = entry.at("case");
    // Each case edits its own copy, so changes never carry over to the next one.
    json model = base;
    if (entry.contains("remove")) {
      for (const json& pointer : entry["remove"]) {
        json::json_pointer path(pointer.get<std::string>());
        // The pointer is split into its parent and last key: /content/0/title erases "title" from
        // /content/0. The parent must exist and be an object, or the JSON library throws.
        model.at(path.parent_pointer()).erase(path.back());
      }
    }
    // Values are set after the removals, so a case that names the same pointer in both ends up
    // with the new value.
    if (entry.contains("set")) {
      for (const auto& [pointer, value] : entry["set"].items()) {
        model[json::json_pointer(pointer)] = value;
      }
    }
    auto read = read_export_model(model);
    if (entry.at("error").is_null()) {
      EXPECT_TRUE(read.has_value()) << name << ": " << (read ? "" : read.error());
    } else {
      // This must stop the test, since asking a successful result for its error is not allowed.
      ASSERT_FALSE(read.has_value()) << name;
      EXPECT_EQ(read.error(), entry.at("error").get<std::string>()) << name;
    }
  }
}

TEST(ExportModelReader, RefusesAModelThatIsNotAnObject) {
  EXPECT_EQ(read_export_model(json::array()).error(),
            "invalid type: sequence, expected struct ExportModel");
  EXPECT_EQ(read_export_model(json("x")).error(),
            "invalid type: string \"x\", expected struct ExportModel");
}

TEST(ExportModelReader, FillsDefaultsForLeftOutFields) {
  json model = fixture("base_model.json");
  model.erase("author");
  model.erase("surname");
  model.erase("words");
  // Entry 0 must be the heading and entry 1 the paragraph in the base model, or the std::get calls
  // below throw.
  model["content"][0].erase("title");
  model["content"][0].erase("depth");
  auto read = read_export_model(model);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->author, "");
  EXPECT_EQ(read->surname, "");
  EXPECT_EQ(read->words, 0u);
  const auto& heading = std::get<Heading>(read->content[0]);
  EXPECT_EQ(heading.title, "");
  // A left-out depth stays absent rather than turning into a number, unlike the word count, which
  // becomes 0.
  EXPECT_FALSE(heading.depth.has_value());
  const auto& paragraph = std::get<Paragraph>(read->content[1]);
  EXPECT_FALSE(paragraph.runs[0].italic);
  EXPECT_TRUE(paragraph.runs[1].italic);
  EXPECT_FALSE(paragraph.runs[1].bold);

  std::string book = write_book_json(*read);
  // Defaults are written out as ordinary keys; they are not dropped from book.json.
  EXPECT_NE(book.find(R"("author":"","surname":"",)"), std::string::npos) << book;
  EXPECT_NE(book.find(R"("words":0,)"), std::string::npos) << book;
}

TEST(ExportFormatReader, ReadsTheFourNamesOnly) {
  EXPECT_EQ(read_format(json("pdf")).value(), Format::Pdf);
  EXPECT_EQ(read_format(json("md")).value(), Format::Md);
  EXPECT_EQ(read_format(json("odt")).error(),
            "unknown variant `odt`, expected one of `pdf`, `docx`, `epub`, `md`");
  EXPECT_EQ(read_format(json("net")).error(),
            "unknown variant `net`, expected one of `pdf`, `docx`, `epub`, `md`");
  EXPECT_EQ(read_format(json(1)).error(), "invalid type: integer `1`, expected string or map");
}

TEST(BookJson, IsWrittenAsTheGoldenBytes) {
  auto model = read_export_model(fixture("full_model.json"));
  ASSERT_TRUE(model) << model.error();
  // Raw text is compared, not parsed JSON, so key order and spacing count too.
  EXPECT_EQ(write_book_json(*model), fixture_text("full_book.json"));
}

TEST(BookJson, NormalisesTheLanguageToItsPrimaryCode) {
  // Two or three ASCII letters, alone or before a hyphen or underscore, are kept in lower case:
  // PT_br gives pt, and deu is not shortened. Other input falls back to en, even "fr " with its
  // trailing space.
  const std::pair<const char*, const char*> cases[] = {
      {"fr", "fr"},       {"fr-CA", "fr"}, {"PT_br", "pt"}, {"deu", "deu"},  {"", "en"},
      {"français", "en"}, {"e", "en"},     {"fr ", "en"},   {"EN-gb", "en"}, {"abcd", "en"},
  };
  for (auto [given, written] : cases) {
    EXPECT_EQ(primary_language(given), written) << given;
  }
}

TEST(BookJson, TrimsTheAuthorOfUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode_space("  Ada Marsh\n"), "Ada Marsh");
  EXPECT_EQ(trim_unicode_space("\u00A0\u2003Ada\u3000"), "Ada");
  EXPECT_EQ(trim_unicode_space("\u200BAda"), "\u200BAda");  // a zero-width space is no white space
  EXPECT_EQ(trim_unicode_space(" \t "), "");
}

TEST(TemplateTexts, RoundTheWordCountToTheNearestHundred) {
  // Halves round up: 49 gives 0 and 50 gives 100. Grouping follows rounding, so 999950 gains a
  // group as 1,000,000. French groups are parted by no-break spaces, which keep the number on one
  // line.
  const std::tuple<std::uint64_t, bool, const char*> cases[] = {
      {49, false, "About 0 words"},
      {50, false, "About 100 words"},
      {149, false, "About 100 words"},
      {1234567, false, "About 1,234,600 words"},
      {1234567, true, "Environ 1\u00A0234\u00A0600 mots"},
      {999950, false, "About 1,000,000 words"},
      {0, true, "Environ 0 mots"},
  };
  for (auto [words, french, text] : cases) {
    EXPECT_EQ(word_count_line(words, french), text) << words;
  }
}

TEST(TemplateTexts, MakeTheManuscriptHeadFromTheSurnameOrTheAuthor) {
  // A surname that isn't blank wins after trimming; otherwise the author's last word serves, with
  // tabs and trailing spaces counted as separators.
  EXPECT_EQ(head_surname("  Marsh ", "Ada Marsh"), "Marsh");
  EXPECT_EQ(head_surname("", "Ada  van\tMarsh"), "Marsh");
  EXPECT_EQ(head_surname("", ""), "");
  EXPECT_EQ(head_surname(" ", "Ada Lovelace "), "Lovelace");
  EXPECT_EQ(manuscript_head("Marsh", "THE SALT ROAD", 3), "Marsh / THE SALT ROAD / 3");
  // Without a surname its separator goes too, so the head doesn't start with a slash.
  EXPECT_EQ(manuscript_head("", "THE SALT ROAD", 12), "THE SALT ROAD / 12");
}

}  // namespace
}  // namespace tansel::exports
