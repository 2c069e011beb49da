/*
 * Compares two ways of breaking a paragraph into lines, one that weighs the whole paragraph and
 * one that fills line by line. Plain text is turned into boxes, glue and penalties of simple
 * widths, and a breaker returns the indices of the items it breaks at. From these the helpers work
 * out each line's width and badness again, so the checks don't rely on figures from the breaker.
 */
#include "export/layout/line_breaking.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tansel::exports::layout {
namespace {

// Words whose letters are 1 wide, spaces 1 wide (stretch 0.5, shrink 1/3); "-" inside a word
// marks a hyphenation point with a hyphen 1 wide.
std::vector<Item> paragraph(const std::string& text) {
  // "aa bb-cc" becomes a box of 2, a glue, a box of 2, a flagged penalty and a box of 2, then the
  // three closing items.
  std::vector<Item> items;
  std::istringstream words(text);
  std::string word;
  bool first = true;
  while (words >> word) {
    if (!first) items.push_back({ItemKind::Glue, false, 1, 0.5, 1.0 / 3});
    first = false;
    std::size_t start = 0;
    for (std::size_t dash = word.find('-');; dash = word.find('-', start)) {
      std::size_t end = dash == std::string::npos ? word.size() : dash;
      items.push_back({ItemKind::Box, false, static_cast<double>(end - start)});
      if (dash == std::string::npos) break;
      items.push_back({ItemKind::Penalty, true, 1, 0, 0, 50});
      start = dash + 1;
    }
  }
  // The infinite penalty forbids a break before the fill glue, the glue takes up the last line's
  // slack, and the final penalty forces the paragraph's end. That last item is the break the tests
  // expect at items.size() - 1.
  items.push_back({ItemKind::Penalty, false, 0, 0, 0, kInfinitePenalty});
  items.push_back({ItemKind::Glue, false, 0, kFillStretch});
  items.push_back({ItemKind::Penalty, false, 0, 0, 0, -kInfinitePenalty});
  return items;
}

struct LineShape {
  double natural = 0, stretch = 0, shrink = 0;
};

std::vector<LineShape> lines(const std::vector<Item>& items,
                             const std::vector<std::size_t>& breaks) {
  std::vector<LineShape> shapes;
  std::size_t start = 0;
  for (std::size_t b : breaks) {
    LineShape shape;
    for (std::size_t i = start; i < b; ++i) {
      // A hyphenation point inside a line prints no hyphen, so its width counts only where the
      // line breaks, below.
      if (items[i].kind == ItemKind::Penalty) continue;
      shape.natural += items[i].width;
      if (items[i].kind == ItemKind::Glue) {
        shape.stretch += items[i].stretch;
        shape.shrink += items[i].shrink;
      }
    }
    if (items[b].kind == ItemKind::Penalty) shape.natural += items[b].width;
    shapes.push_back(shape);
    start = line_start_after(items, b);
  }
  return shapes;
}

// The sum over all lines but the last of the cubed adjustment ratio (the badness).
double total_badness(const std::vector<Item>& items, const std::vector<std::size_t>& breaks,
                     double width) {
  auto shapes = lines(items, breaks);
  double total = 0;
  for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
    double slack = width - shapes[i].natural;
    double ratio = slack >= 0 ? slack / shapes[i].stretch : slack / shapes[i].shrink;
    total += 100 * std::abs(ratio * ratio * ratio);
  }
  return total;
}

// No word holds a "-", so each box is a whole word and lines can end only at spaces or at the
// paragraph's end.
const std::string kText =
    "In olden times when wishing still helped one there lived a king whose daughters were all "
    "beautiful but the youngest was so beautiful that the sun itself which has seen so much was "
    "astonished whenever it shone in her face";

TEST(OptimalBreaking, EndsAtTheFinalItemWithEveryLineWithinTheMeasure) {
  auto items = paragraph(kText);
  for (double width : {18.0, 25.0, 40.0}) {
    auto breaks = break_optimal(items, width);
    ASSERT_FALSE(breaks.empty());
    EXPECT_EQ(breaks.back(), items.size() - 1);
    EXPECT_TRUE(std::is_sorted(breaks.begin(), breaks.end()));
    for (const LineShape& line : lines(items, breaks)) {
      // The shrink is a sum of thirds, so a tiny tolerance absorbs the rounding.
      EXPECT_LE(line.natural - line.shrink, width + 1e-9) << width;
    }
  }
}

TEST(OptimalBreaking, SetsTheParagraphMoreEvenlyThanFirstFit) {
  auto items = paragraph(kText);
  int better = 0;
  for (double width : {18.0, 25.0, 31.0, 37.0}) {
    double optimal = total_badness(items, break_optimal(items, width), width);
    double greedy = total_badness(items, break_first_fit(items, width), width);
    EXPECT_LE(optimal, greedy) << width;
    // Equal results are allowed at each width, but at least two of the four must be strictly
    // better.
    better += optimal < greedy;
  }
  EXPECT_GE(better, 2);
}

TEST(OptimalBreaking, HyphenatesOnlyWhenTheParagraphNeedsIt) {
  // Fits at natural width without a hyphen: none is taken.
  auto loose = paragraph("aaaa bb-bb cc dd-dd");
  // The lines "aaaa bbbb" and "cc dddd" are 9 and 7 wide.
  auto breaks = break_optimal(loose, 10);
  for (std::size_t b : breaks) EXPECT_FALSE(loose[b].flagged);

  // Without the hyphen the first line would be either far too loose or overfull.
  auto tight = paragraph("aaaaaa bbbbbb-bbbbbb cc");
  // "aaaaaa" alone leaves 8 of 14 empty with no space to stretch, the whole second word makes 19,
  // and the hyphen makes exactly 6 + 1 + 6 + 1 = 14.
  auto hyphenated = break_optimal(tight, 14);
  ASSERT_GE(hyphenated.size(), 2u);
  EXPECT_TRUE(tight[hyphenated.front()].flagged);
}

TEST(OptimalBreaking, GivesAnOverfullLineForAWordWiderThanTheMeasure) {
  auto items = paragraph("a bbbbbbbbbbbbbbbbbbbb c");
  auto breaks = break_optimal(items, 8);
  ASSERT_FALSE(breaks.empty());
  EXPECT_EQ(breaks.back(), items.size() - 1);
}

TEST(OptimalBreaking, KeepsAForcedBreak) {
  auto items = paragraph("aa bb");
  std::vector<Item> forced(items.begin(), items.begin() + 1);
  // The fill glue and forced penalty replace the space between the words. Both words would fit in
  // 40, so only the penalty at index 2 accounts for a first break there.
  forced.push_back({ItemKind::Glue, false, 0, kFillStretch});
  forced.push_back({ItemKind::Penalty, false, 0, 0, 0, -kInfinitePenalty});
  forced.insert(forced.end(), items.begin() + 2, items.end());
  auto breaks = break_optimal(forced, 40);
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_EQ(breaks[0], 2u);
}

TEST(FirstFitBreaking, FillsEachLineAsFarAsItGoes) {
  auto items = paragraph(kText);
  double width = 25;
  auto breaks = break_first_fit(items, width);
  auto shapes = lines(items, breaks);
  ASSERT_GT(shapes.size(), 3u);
  for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
    EXPECT_LE(shapes[i].natural, width);
    // The next line's first word (and the space) would not have fitted.
    std::size_t next = line_start_after(items, breaks[i]);
    EXPECT_GT(shapes[i].natural + 1 + items[next].width, width) << i;
  }
}

}  // namespace
}  // namespace tansel::exports::layout
