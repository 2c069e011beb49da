// The hyphenation of a whole novel in the book style, measured on its laid-out pages: the share
// of justified lines that end in a hyphen, the longest run of them, and the pages that end on
// a hyphenated word.
#include <gtest/gtest.h>

#include <cstdio>

#include "export/typeset.h"
#include "novel.h"

namespace tansel::exports {
namespace {

struct HyphenCounts {
  int justified = 0;
  int hyphenated = 0;
  int longest_run = 0;
  int pages_ending_on_a_hyphen = 0;
  int pages = 0;
};

HyphenCounts count_hyphens(const LaidOutBook& book) {
  HyphenCounts counts;
  counts.pages = static_cast<int>(book.pages.size());
  int run = 0;
  for (const layout::Page& page : book.pages) {
    const layout::PlacedLine* last_text_line = nullptr;
    for (const layout::PlacedLine& placed : page.lines) {
      const layout::SetLine& line = placed.set_line();
      if (line.justified) {
        ++counts.justified;
        last_text_line = &placed;
      }
      if (line.hyphenated) {
        ++counts.hyphenated;
        counts.longest_run = std::max(counts.longest_run, ++run);
      } else if (line.justified || placed.line + 1 == placed.paragraph->lines.size()) {
        run = 0;
      }
    }
    if (last_text_line != nullptr && last_text_line->set_line().hyphenated) {
      ++counts.pages_ending_on_a_hyphen;
    }
  }
  return counts;
}

TEST(LineQuality, AWholeNovelIsHyphenatedSparingly) {
  for (const char* language : {"en", "fr"}) {
    auto book = compile_book(testing::novel(language, 100000));
    ASSERT_TRUE(book) << book.error().display();
    HyphenCounts counts = count_hyphens(**book);
    double share = 100.0 * counts.hyphenated / counts.justified;
    std::printf(
        "%s: %d pages, %d justified lines, %.1f%% ending in a hyphen, longest run %d, "
        "%d pages ending on a hyphen\n",
        language, counts.pages, counts.justified, share, counts.longest_run,
        counts.pages_ending_on_a_hyphen);
    EXPECT_LT(share, 20) << language;
    EXPECT_LE(counts.longest_run, 2) << language;
    // Most pages that would end on a hyphen give up a line or two instead.
    EXPECT_LT(counts.pages_ending_on_a_hyphen * 8, counts.pages) << language;
  }
}

}  // namespace
}  // namespace tansel::exports
