// The rules that keep hyphens rare: a first pass without them, a hyphen penalty that only a very
// loose line outweighs, at most two hyphenated lines in a row, and no break at a no-break space.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "export/layout/line_breaking.h"
#include "export/layout/lines.h"

namespace tansel::exports::layout {
namespace {

// Words whose letters are 1 wide and spaces 1 wide (stretch 0.5, shrink 1/3). Inside a word,
// "-" marks a hyphenation point whose hyphen is 1 wide and costs `hyphen_penalty`, and "=" a
// hard hyphen already in the box before it (a break of no width, as after a compound's hyphen).
std::vector<Item> paragraph(const std::string& text, double hyphen_penalty) {
  std::vector<Item> items;
  double box = 0;
  auto close_box = [&] {
    if (box > 0) items.push_back({ItemKind::Box, false, box});
    box = 0;
  };
  for (char c : text) {
    if (c == ' ') {
      close_box();
      items.push_back({ItemKind::Glue, false, 1, 0.5, 1.0 / 3});
    } else if (c == '-') {
      close_box();
      items.push_back({ItemKind::Penalty, true, 1, 0, 0, hyphen_penalty});
    } else if (c == '=') {
      box += 1;
      close_box();
      items.push_back({ItemKind::Penalty, true, 0, 0, 0, 50});
    } else {
      box += 1;
    }
  }
  close_box();
  items.push_back({ItemKind::Penalty, false, 0, 0, 0, kInfinitePenalty});
  items.push_back({ItemKind::Glue, false, 0, kFillStretch});
  items.push_back({ItemKind::Penalty, false, 0, 0, 0, -kInfinitePenalty});
  return items;
}

int hyphenated_lines(const std::vector<Item>& items, const std::vector<std::size_t>& breaks) {
  int count = 0;
  for (std::size_t b : breaks) count += items[b].flagged && items[b].width > 0;
  return count;
}

// Six short words (natural width 17, stretch 2.5) and a long word whose first syllable would
// end the first line at a natural width of 22. Without the hyphen the first line is the six
// short words, stretched to (width - 17) / 2.5.
const std::string kShortWordsThenALongOne = "aa aa aa aa aa aa bbb-bbbbbbbbbbbbbbb";

struct WidthCase {
  double width;
  double unhyphenated_ratio;  // of the first line
  bool hyphenated;
};

void expect_hyphens(const std::vector<Item>& items, std::span<const WidthCase> cases) {
  for (const WidthCase& c : cases) {
    auto breaks = break_optimal(items, c.width);
    ASSERT_FALSE(breaks.empty()) << c.width;
    EXPECT_EQ(hyphenated_lines(items, breaks), c.hyphenated ? 1 : 0)
        << "width " << c.width << ", unhyphenated ratio " << c.unhyphenated_ratio;
  }
}

TEST(BreakerRules, SetsAParagraphWithoutHyphensWhenItsSpacesStayWithinTheFirstTolerance) {
  // A cheap hyphen, so that only the first pass keeps it out: the hyphenated first line would
  // be tighter, yet the paragraph fits without one. Short words after the long one leave the
  // hyphen off the last line but one.
  const WidthCase cases[] = {
      {21.5, 1.8, false},  // within the first pass's tolerance
      {22.0, 2.0, false},  // at its edge
      {22.5, 2.2, true},   // past it
  };
  ASSERT_DOUBLE_EQ(kFirstPass.max_ratio, 2.0);
  expect_hyphens(paragraph(kShortWordsThenALongOne + " dd dd dd dd dd dd dd dd dd dd dd dd", 50),
                 cases);
}

TEST(BreakerRules, TakesAHyphenOnlyToSpareAVeryLooseLine) {
  // At the real hyphen penalty a hyphen must spare a line far past the first pass's tolerance.
  const WidthCase cases[] = {
      {23.25, 2.5, false},  // the first pass fails, yet the loose line costs less than a hyphen
      {24.5, 3.0, false},
      {27.0, 4.0, true},  // spaces of three times their width: the hyphen is worth it
  };
  expect_hyphens(paragraph(kShortWordsThenALongOne, kHyphenPenalty), cases);
}

TEST(BreakerRules, FirstPassBreaksAfterAHardHyphenButNeverAtAHyphenationPoint) {
  // At 17 the first line must end after the compound's own hyphen ("cccc="); the hyphenation
  // point of "bbb-bbbbbbbbb" stays unused.
  auto items = paragraph("aa aa aa aa cccc=dddd ee ee ee ee ee bbb-bbbbbbbbb", 50);
  auto breaks = break_pass(items, 17, kFirstPass);
  ASSERT_FALSE(breaks.empty());
  bool after_hard_hyphen = false;
  for (std::size_t b : breaks) {
    EXPECT_FALSE(items[b].flagged && items[b].width > 0) << b;
    after_hard_hyphen = after_hard_hyphen || (items[b].flagged && items[b].width == 0);
  }
  EXPECT_TRUE(after_hard_hyphen);
}

TEST(BreakerRules, NeverSetsMoreThanTwoHyphenatedLinesInARow) {
  // Long words with many points and few spaces: nearly every line wants a hyphen.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "aa bbb-bbb-bbb-bbb-bbb ccc-ccc-ccc-ccc ";
  text.pop_back();
  for (double penalty : {50.0, kHyphenPenalty}) {
    auto items = paragraph(text, penalty);
    int hyphens = 0;
    for (double width : {11.0, 13.0, 16.0, 19.0, 23.0}) {
      auto breaks = break_optimal(items, width);
      ASSERT_FALSE(breaks.empty()) << width;
      int run = 0;
      for (std::size_t b : breaks) {
        bool hyphen = items[b].flagged && items[b].width > 0;
        run = hyphen ? run + 1 : 0;
        hyphens += hyphen;
        EXPECT_LE(run, 2) << "penalty " << penalty << ", width " << width;
      }
    }
    EXPECT_GT(hyphens, 20) << "the paragraphs must need hyphens, penalty " << penalty;
  }
}

// The text of each set line.
std::vector<std::string> line_texts(const SetParagraph& paragraph) {
  std::vector<std::string> texts;
  for (const SetLine& line : paragraph.lines) {
    std::string text;
    for (const DrawRun& run : line.runs) text += run.text;
    texts.push_back(text);
  }
  return texts;
}

TEST(BreakerRules, NeverBreaksAtANoBreakSpaceInAnyLanguage) {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text +=
        "\u00AB\u202Fextraordinairement\u202F\u00BB, dit-il\u202F; pourquoi\u202F? Le "
        "\u2014\u00A0voyageur\u202F! arriva\u202F: ";
  }
  for (const char* language : {"fr", "en", "de", ""}) {
    for (Breaking breaking : {Breaking::Optimal, Breaking::FirstFit}) {
      TextStyle style;
      style.families = family_list({"Literata"});
      style.size = 10.5;
      ParagraphRequest request;
      request.spans = {{text, style}};
      request.language = language;
      request.hyphenate = true;
      request.alignment = Alignment::Justified;
      request.breaking = breaking;
      for (double width : {90.0, 140.0, 289.0}) {
        auto lines = line_texts(set_paragraph(request, width));
        ASSERT_GT(lines.size(), 10u);
        for (const std::string& line : lines) {
          SCOPED_TRACE(std::string(language) + " at " + std::to_string(width) + ": " + line);
          for (const char* sign : {";", ":", "!", "?", "\u00BB", "\u202F", "\u00A0"}) {
            EXPECT_FALSE(line.starts_with(sign)) << sign;
          }
          for (const char* sign : {"\u00AB", "\u202F", "\u00A0", "\u2014"}) {
            EXPECT_FALSE(line.ends_with(sign)) << sign;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tansel::exports::layout
