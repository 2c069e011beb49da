#include "shell/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tansel::shell {
namespace {

using Names = std::vector<std::string>;

TEST(Spelling, TheBooksLanguageComesFirstThenTheInterfacesEachOnce) {
  const struct {
    const char* book;
    const char* interface_tag;
    Names dictionaries;
  } cases[] = {
      {"fr", "en", {"fr_FR", "en_US"}},
      {"en", "fr", {"en_US", "fr_FR"}},
      {"en", "en", {"en_US"}},
      {"fr", "fr-FR", {"fr_FR"}},
      // Regional and locale forms name the same dictionary, in any case.
      {"FR_ca", "en-GB", {"fr_FR", "en_US"}},
      {"", "fr_FR.UTF-8", {"fr_FR"}},
      // A language without a dictionary is passed over; with neither known, English.
      {"de", "fr", {"fr_FR"}},
      {"", "", {"en_US"}},
      {"de", "ja", {"en_US"}},
      // A tag is read by its primary language only, not by a prefix of it.
      {"fra", "eng", {"en_US"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spelling_dictionaries(c.book, c.interface_tag), c.dictionaries)
        << "book " << c.book << ", interface " << c.interface_tag;
  }
}

TEST(Spelling, TheSystemsFirstLanguageWithADictionaryIsTheInterfaces) {
  EXPECT_EQ(first_spelling_language({"de-DE", "de", "fr-FR", "en"}), "fr-FR");
  EXPECT_EQ(first_spelling_language({"en-US", "fr"}), "en-US");
  EXPECT_EQ(first_spelling_language({"de", "ja"}), "");
  EXPECT_EQ(first_spelling_language({}), "");
}

}  // namespace
}  // namespace tansel::shell
