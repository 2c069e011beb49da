#include "export/layout/pages.h"

#include <gtest/gtest.h>

namespace tansel::exports::layout {
namespace {

constexpr double kSize = 10;
constexpr double kLeading = 2;  // a pitch of 12

// A paragraph of `count` lines (one word each, ended by forced breaks).
FlowParagraph lines_paragraph(int count, const std::string& word = "line", bool keep = false) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + word + std::to_string(i + 1);
  ParagraphRequest paragraph_request;
  TextStyle style;
  style.families = family_list({"Literata"});
  style.size = kSize;
  paragraph_request.spans = {{text, style}};
  paragraph_request.language = "en";
  paragraph_request.leading = kLeading;
  return {paragraph_request, keep};
}

// A text area that holds exactly `lines` lines at the pitch.
TextArea area_of(int lines) {
  return {10, 20, 300, lines * kSize + (lines - 1) * kLeading};
}

std::vector<std::size_t> lines_per_page(const std::vector<FlowPage>& pages) {
  std::vector<std::size_t> counts;
  for (const FlowPage& page : pages) counts.push_back(page.lines.size());
  return counts;
}

TEST(PageFlow, MovesAnOrphanToTheNextPage) {
  // A 4-line paragraph, then a 3-line one: its first line alone would end the page.
  auto pages =
      flow_pages({lines_paragraph(4), FlowSpace{kLeading}, lines_paragraph(3)}, area_of(5), {});
  EXPECT_EQ(lines_per_page(pages), (std::vector<std::size_t>{4, 3}));
}

TEST(PageFlow, LeavesNoWidowAtTheTopOfAPage) {
  auto pages = flow_pages({lines_paragraph(6)}, area_of(5), {});
  EXPECT_EQ(lines_per_page(pages), (std::vector<std::size_t>{4, 2}));
  auto plain = flow_pages({lines_paragraph(6)}, area_of(5), FlowOptions{false});
  EXPECT_EQ(lines_per_page(plain), (std::vector<std::size_t>{5, 1}));
}

TEST(PageFlow, KeepsAHeadingWithTheParagraphAfterIt) {
  auto pages =
      flow_pages({lines_paragraph(4), FlowSpace{kLeading}, lines_paragraph(1, "head", true),
                  FlowSpace{kLeading}, lines_paragraph(4)},
                 area_of(6), {});
  // The heading would fit on page 1, but not with two lines of what follows.
  EXPECT_EQ(lines_per_page(pages), (std::vector<std::size_t>{4, 5}));
}

TEST(PageFlow, StartsAPageAtABreakOnlyWhenTheCurrentOneHasContent) {
  auto pages = flow_pages({FlowPageBreak{true}, lines_paragraph(2), FlowPageBreak{true},
                           FlowPageBreak{false}, lines_paragraph(1)},
                          area_of(10), {});
  ASSERT_EQ(lines_per_page(pages), (std::vector<std::size_t>{2, 1}));
  EXPECT_TRUE(pages[0].opening);
  EXPECT_TRUE(pages[1].opening);
}

TEST(PageFlow, DropsWeakSpaceButKeepsStrongSpaceAtThePageTop) {
  TextArea area = area_of(10);
  auto weak = flow_pages({FlowSpace{50, true}, lines_paragraph(1)}, area, {});
  EXPECT_DOUBLE_EQ(weak[0].lines[0].baseline, area.top + 0.8 * kSize);
  auto strong = flow_pages(
      {FlowPageBreak{}, FlowSpace{50, false}, FlowSpace{9, true}, lines_paragraph(1)}, area, {});
  // The strong space stays, and the weak space beside it gives way.
  EXPECT_DOUBLE_EQ(strong[0].lines[0].baseline, area.top + 50 + 0.8 * kSize);
}

TEST(PageFlow, CollapsesWeakSpacesToTheLargest) {
  TextArea area = area_of(10);
  auto pages = flow_pages(
      {lines_paragraph(1), FlowSpace{5}, FlowSpace{30}, FlowSpace{8}, lines_paragraph(1)}, area,
      {});
  ASSERT_EQ(pages[0].lines.size(), 2u);
  EXPECT_DOUBLE_EQ(pages[0].lines[1].baseline - pages[0].lines[0].baseline, kSize + 30);
}

TEST(PageFlow, GivesOneEmptyPageForNothing) {
  EXPECT_EQ(lines_per_page(flow_pages({}, area_of(5), {})), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace tansel::exports::layout
