// The texts the EPUB and DOCX writers share, against the exact strings they must give.
#include "export/document_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tansel::exports {
namespace {

// Each function that turns a model's language, author, word count, times or runs into text is
// called on small inputs and compared with the exact result. Rows of input and expected text drive
// many of the tests, and a streamed message names the row where the result alone would not. This
// helper builds a model from the fields the labels read, and its content stays empty unless a test
// fills it. The tests share no state, so their order is free.
ExportModel with(std::uint64_t words, std::string language, std::string author = "") {
  ExportModel model;
  model.format = 1;
  model.words = words;
  model.language = std::move(language);
  model.author = std::move(author);
  return model;
}

TEST(DocumentTexts, TellsAFrenchLanguage) {
  // Only the start of the trimmed text counts, in any case: "fra" passes, while "en-FR" fails
  // although it names France, and " f r" trims to "f r", whose second character is a space.
  for (const char* french : {"fr", "FR", " fr-CA", "fra", "fran\u00e7ais", "\u00a0Fr\t"}) {
    EXPECT_TRUE(language_is_french(french)) << french;
  }
  for (const char* other : {"f", "", "  ", "en-FR", "de", " f r"}) {
    EXPECT_FALSE(language_is_french(other)) << other;
  }
}

TEST(DocumentTexts, TagsTheLanguageAsGivenOnceTrimmed) {
  // Blank input falls back to "en", and the case of a given tag is kept. Trimming has to know
  // Unicode spaces such as U+3000, not just the ASCII ones.
  const std::pair<const char*, const char*> cases[] = {{"", "en"},
                                                       {"   ", "en"},
                                                       {" fr-CA ", "fr-CA"},
                                                       {"EN", "EN"},
                                                       {"\u3000zh-Hant\u2028", "zh-Hant"}};
  for (auto [language, tag] : cases) EXPECT_EQ(language_tag(language), tag) << language;
}

TEST(DocumentTexts, CountsWordsToTheNearestHundred) {
  const std::string nbsp = "\u00a0";
  // Halves go up: 50 gives 100 and 250 gives 300, where rounding half to even would give 0 and
  // 200. 999950 carries into a new group of digits.
  const std::pair<std::uint64_t, std::string> english[] = {
      {0, "About 0 words"},
      {49, "About 0 words"},
      {50, "About 100 words"},
      {149, "About 100 words"},
      {150, "About 200 words"},
      {250, "About 300 words"},
      {1249, "About 1,200 words"},
      {12345, "About 12,300 words"},
      {80049, "About 80,000 words"},
      {999950, "About 1,000,000 words"},
      {UINT64_MAX, "About 18,446,744,073,709,552,000 words"},  // rounded in double, no overflow
  };
  // The UINT64_MAX row expects a number above UINT64_MAX itself, so the rounded count cannot be
  // held in a std::uint64_t on its way to text.
  for (const auto& [words, line] : english) EXPECT_EQ(format_word_count(with(words, "en")), line);
  EXPECT_EQ(format_word_count(with(80049, "fr-CA")), "Environ 80" + nbsp + "000 mots");
  EXPECT_EQ(format_word_count(with(1234567, "FR")), "Environ 1" + nbsp + "234" + nbsp + "600 mots");
  EXPECT_EQ(format_word_count(with(120, "fr")), "Environ 100 mots");
}

TEST(DocumentTexts, WritesTheByLineAndTheKindOfBook) {
  EXPECT_EQ(by_label(with(0, "en", "  Rura Ruvir ")), "by Rura Ruvir");
  EXPECT_EQ(by_label(with(0, " fr", "\u00a0Anne <Dupont>")), "par Anne <Dupont>");  // not escaped
  // A blank author gives no value rather than a bare "by", so a caller can leave the whole line
  // out.
  EXPECT_EQ(by_label(with(0, "en", "   ")), std::nullopt);
  EXPECT_EQ(by_label(with(0, "fr", "")), std::nullopt);
  EXPECT_EQ(novel_label(with(0, "en")), "a novel");
  EXPECT_EQ(novel_label(with(0, "fr-BE")), "roman");
  EXPECT_EQ(novel_label(with(0, "")), "a novel");
}

TEST(DocumentTexts, StampsTheTimeToTheSecondInUtc) {
  using namespace std::chrono;
  // The 900 ms are cut off, not rounded; rounding up would move the stamp to midnight on 1 March.
  const auto leap_evening = sys_days{2024y / February / 29} + 23h + 59min + 59s + 900ms;
  EXPECT_EQ(iso8601_at(leap_evening), "2024-02-29T23:59:59Z");
  // Times before 1970 are held at the epoch.
  EXPECT_EQ(iso8601_at(sys_days{1970y / January / 1} - 1s), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601_at(sys_days{2199y / December / 31} + 14h + 7min + 9s), "2199-12-31T14:07:09Z");
  const std::string now = now_iso8601();
  // The assertion stops the test before a shorter string could be indexed at 10.
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
}

TEST(DocumentTexts, EscapesForXml) {
  // The literals are split after \x01 and \x1f because a hex escape takes every hex digit that
  // follows, so "\x01b" would be the one character 0x1B. Tab, newline, return and 0x7F are kept,
  // since XML 1.0 allows them.
  const std::pair<std::string, std::string> cases[] = {
      {"<&\"'>", "&lt;&amp;&quot;&apos;&gt;"},
      {"a\x01"
       "b\x1f"
       "c\x7f",
       "abc\x7f"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"x\uFFFEy\uFFFFz", "xyz"},
      {"\u00e9\uFFFD\uFFFC\U0001F600", "\u00e9\uFFFD\uFFFC\U0001F600"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(xml_escape(text), escaped) << text;
  std::string out = "kept ";
  append_xml_escaped(out, "a&b");
  EXPECT_EQ(out, "kept a&amp;b");
}

TEST(DocumentTexts, KeepsTheNonEmptyTextsInOrder) {
  // Only zero length counts as empty, so a single space stays.
  EXPECT_EQ(non_empty_texts({"Chapter 1", "", " "}),
            (std::vector<std::string_view>{"Chapter 1", " "}));
  EXPECT_EQ(join_texts(non_empty_texts({"", "Dawn"}), " / "), "Dawn");
  EXPECT_EQ(join_texts(non_empty_texts({"Scene 2", "Night"}), " / "), "Scene 2 / Night");
  EXPECT_EQ(join_texts(non_empty_texts({"", ""}), " "), "");
}

TEST(DocumentTexts, TellsTheBlocksThatOpenARun) {
  ExportModel model = with(0, "en");
  // A paragraph or dialogue opens a run when it comes first or follows a heading or scene break.
  // Index 3 is true after the Scene heading, index 4 is false after another dialogue, and headings
  // and breaks themselves are false.
  model.content = {Dialogue{},
                   Paragraph{},
                   Heading{HeadingRole::Scene, std::nullopt, "", "Night"},
                   Dialogue{},
                   Dialogue{},
                   SceneBreak{},
                   Paragraph{},
                   Heading{HeadingRole::Chapter, 1, "Chapter 2", ""},
                   Paragraph{}};
  std::vector<bool> opens;
  for (std::size_t i = 0; i < model.content.size(); ++i) opens.push_back(opens_run(model, i));
  EXPECT_EQ(opens, (std::vector<bool>{true, false, false, true, false, false, true, false, true}));
}

TEST(DocumentTexts, WritesRunsAsXhtml) {
  // The flags after the text are italic, then bold, and bold goes outermost. Carriage returns
  // vanish and each newline becomes a break inside the run's own tags.
  const std::pair<std::vector<exports::Run>, std::string> cases[] = {
      {{{"x", true, true}}, "<strong><em>x</em></strong>"},
      {{{"a\r\nb", false, false}}, "a<br/>b"},
      {{{"a\tb", false, false}}, "a\tb"},
      {{{"1 < 2 & \"so\"", false, false}}, "1 &lt; 2 &amp; &quot;so&quot;"},
      {{{"It was ", false, false}, {"late", true, false}, {".", false, true}},
       "It was <em>late</em><strong>.</strong>"},
      {{{"\n\n", true, false}}, "<em><br/><br/></em>"},
      {{}, ""},
  };
  for (const auto& [runs, xhtml] : cases) EXPECT_EQ(epub_runs(runs), xhtml);
}

TEST(DocumentTexts, WritesRunsAsWordprocessingMarkup) {
  const std::string t = "<w:t xml:space=\"preserve\">";
  // A tab or newline closes the open w:t and becomes an element of its own, so no empty w:t is
  // written. A run without visible text still gives an empty w:r, but an empty list gives nothing.
  const std::pair<std::vector<exports::Run>, std::string> cases[] = {
      {{{"x", true, true}},
       "<w:r><w:rPr><w:b/><w:bCs/><w:i/><w:iCs/></w:rPr>" + t + "x</w:t></w:r>"},
      {{{"a\tb", false, false}}, "<w:r>" + t + "a</w:t><w:tab/>" + t + "b</w:t></w:r>"},
      {{{"a\n\nb", false, false}}, "<w:r>" + t + "a</w:t><w:br/><w:br/>" + t + "b</w:t></w:r>"},
      {{{"a\r\nb", false, false}}, "<w:r>" + t + "a</w:t><w:br/>" + t + "b</w:t></w:r>"},
      {{{"\t", false, false}}, "<w:r><w:tab/></w:r>"},
      {{{"\r", false, false}}, "<w:r></w:r>"},
      {{{"", false, false}}, "<w:r></w:r>"},
      {{{"Tom & <Jerry>", false, true}},
       "<w:r><w:rPr><w:b/><w:bCs/></w:rPr>" + t + "Tom &amp; &lt;Jerry&gt;</w:t></w:r>"},
      {{{"a", false, false}, {"b", true, false}},
       "<w:r>" + t + "a</w:t></w:r><w:r><w:rPr><w:i/><w:iCs/></w:rPr>" + t + "b</w:t></w:r>"},
      {{}, ""},
  };
  for (const auto& [runs, markup] : cases) EXPECT_EQ(docx_runs(runs), markup);
  EXPECT_EQ(write_docx_runs("Part I", false, true, "HeadingLabel"),
            "<w:r><w:rPr><w:rStyle w:val=\"HeadingLabel\"/><w:b/><w:bCs/></w:rPr>" + t +
                "Part I</w:t></w:r>");
}

}  // namespace
}  // namespace tansel::exports
