/*
 * Pins down the shared FontBook: which faces it holds and in what order, how select picks one, and
 * whether the text face has the signs that books need. Adding or reordering embedded fonts means
 * changing the tables here.
 */
#include "export/layout/fonts.h"

#include <gtest/gtest.h>

namespace tansel::exports::layout {
namespace {

TEST(FontBook, HoldsTheEmbeddedFacesInFamilyOrder) {
  const FontBook& book = FontBook::shared();
  const char* families[] = {"Literata",      "Inter", "Bitter",     "iA Writer Quattro S",
                            "Courier Prime", "Geist", "Geist Serif"};
  const int faces_per_family[] = {4, 4, 4, 4, 4, 4, 1};
  // Runs on across families, so it ends at the sum of the counts, 25, which is also the first
  // index past the end and must give null.
  std::size_t index = 0;
  for (std::size_t f = 0; f < std::size(families); ++f) {
    for (int i = 0; i < faces_per_family[f]; ++i, ++index) {
      ASSERT_NE(book.face(index), nullptr) << index;
      EXPECT_EQ(book.face(index)->info().family, families[f]) << index;
    }
  }
  EXPECT_EQ(book.size(), index);
  EXPECT_EQ(book.face(index), nullptr);
  EXPECT_EQ(&FontBook::shared(), &book);
}

TEST(FontBook, SelectsByFamilyWeightAndSlant) {
  const FontBook& book = FontBook::shared();
  // The lower-case "geist" shows that family names match without regard to case.
  for (const char* family :
       {"Literata", "Inter", "Bitter", "iA Writer Quattro S", "Courier Prime", "geist"}) {
    for (bool bold : {false, true}) {
      for (bool italic : {false, true}) {
        const Face* face = book.select(family, bold, italic);
        ASSERT_NE(face, nullptr) << family;
        EXPECT_EQ(face->info().weight, bold ? 700 : 400) << family << bold << italic;
        EXPECT_EQ(face->info().italic, italic) << family << bold << italic;
      }
    }
  }
  // Geist Serif has its regular face only: bold italic falls back to it.
  EXPECT_EQ(book.select("Geist Serif", true, true), book.select("Geist Serif", false, false));
  // A missing style falls back within its family, but an unknown family gives null, so callers
  // must check.
  EXPECT_EQ(book.select("iA Writer Duo S", false, false), nullptr);
}

TEST(FontBook, CoversTheTextOfEnglishAndFrenchBooks) {
  const Face* literata = FontBook::shared().select("Literata", false, false);
  ASSERT_NE(literata, nullptr);
  for (char32_t c : {U'a', U'\u00E9', U'\u0153', U'\u2014', U'\u00A0', U'\u2019', U'\u00AB'}) {
    EXPECT_TRUE(literata->covers(c)) << static_cast<unsigned>(c);
  }
  // The face is proportional: at the same size an m takes more width than an i, where a monospaced
  // face would give equal advances.
  EXPECT_GT(literata->advance(literata->glyph(U'm'), 10),
            literata->advance(literata->glyph(U'i'), 10));
}

}  // namespace
}  // namespace tansel::exports::layout
