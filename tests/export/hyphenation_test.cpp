/*
 * Checks the points at which words may be hyphenated in English and French. Each test fetches a
 * language's hyphenator, which is null for a language without a dictionary, and asks it for a
 * word's points. A helper joins the pieces with hyphens so that expectations read as divided
 * words.
 */
#include "export/layout/hyphenation.h"

#include <gtest/gtest.h>

#include <thread>

namespace tansel::exports::layout {
namespace {

// Points are byte offsets in rising order: 2 and 6 in "hyphenation" give "hy-" and "phen-", and
// the rest, "ation", follows the loop. A falling offset would wrap the unsigned length.
std::string hyphenated(const Hyphenator& hyphenator, std::string_view word) {
  std::string out;
  std::size_t last = 0;
  for (std::size_t point : hyphenator.points(word)) {
    out.append(word.substr(last, point - last)).append("-");
    last = point;
  }
  return out.append(word.substr(last));
}

TEST(Hyphenation, BreaksEnglishAndFrenchWordsAtTheirDictionaryPoints) {
  const Hyphenator* english = Hyphenator::for_language("en");
  const Hyphenator* french = Hyphenator::for_language("fr");
  ASSERT_NE(english, nullptr);
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(hyphenated(*english, "hyphenation"), "hy-phen-ation");
  EXPECT_EQ(hyphenated(*english, "Hyphenation"), "Hy-phen-ation");
  EXPECT_EQ(hyphenated(*french, "extraordinairement"), "ex-tra-or-di-nai-re-ment");
  // Accented letters: every point falls between two whole characters.
  EXPECT_EQ(hyphenated(*french, "événement"), "évé-ne-ment");
}

TEST(Hyphenation, KeepsTwoLettersBeforeAndThreeAfterABreak) {
  const Hyphenator* english = Hyphenator::for_language("en");
  ASSERT_NE(english, nullptr);
  for (std::string_view word : {"the", "into", "about", "readily"}) {
    for (std::size_t point : english->points(word)) {
      EXPECT_GE(point, 2u) << word;
      EXPECT_GE(word.size() - point, 3u) << word;
    }
  }
  // Two letters before a break and three after need a word of at least five.
  EXPECT_TRUE(english->points("the").empty());
}

TEST(Hyphenation, HasNoDictionaryForOtherLanguages) {
  EXPECT_EQ(Hyphenator::for_language("de"), nullptr);
  EXPECT_EQ(Hyphenator::for_language(""), nullptr);
}

TEST(Hyphenation, AnswersARepeatedWordByItsOwnLanguageOnEveryThread) {
  // The points found are kept per thread: asked again, in turn with the other language, and on
  // another thread, each word keeps its language's points.
  const Hyphenator* english = Hyphenator::for_language("en");
  const Hyphenator* french = Hyphenator::for_language("fr");
  ASSERT_NE(english, nullptr);
  ASSERT_NE(french, nullptr);
  auto check = [&] {
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(hyphenated(*english, "revolution"), "rev-o-lu-tion");
      // The same spelling divides differently in French, so points kept under the word alone would
      // fail here.
      EXPECT_EQ(hyphenated(*french, "revolution"), "re-vo-lu-tion");
      EXPECT_EQ(hyphenated(*english, "television"), "tele-vi-sion");
      EXPECT_EQ(hyphenated(*english, "Television"), "Tele-vi-sion");
    }
  };
  check();
  std::thread other(check);
  // The lambda refers to this function's locals, so the thread must end before they do.
  other.join();
}

}  // namespace
}  // namespace tansel::exports::layout
