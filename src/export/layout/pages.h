// Page flow: paragraphs and spaces poured into pages.
#pragma once

#include <variant>
#include <vector>

#include "export/layout/document.h"
#include "export/layout/paragraph.h"

namespace tansel::exports::layout {

struct FlowParagraph {
  ParagraphRequest paragraph_request;
  bool keep_with_next = false;  // no page break between its last line and what follows
};

// A weak space collapses with the weak spaces next to it (the largest applies) and vanishes at
// the top of a page and wherever a strong space stands beside it; strong ones add up, stay at the
// top of a page and count as content of their page.
struct FlowSpace {
  double amount = 0;
  bool weak = true;
};

// A new page unless the current one is still empty; `opening` marks the page that follows.
struct FlowPageBreak {
  bool opening = false;
};

// A block that shows nothing but keeps the spaces on its two sides apart, like a line of no
// height (a scene heading without label or title).
struct FlowEmptyBlock {
  bool keep_with_next = false;
};

using FlowItem = std::variant<FlowParagraph, FlowSpace, FlowPageBreak, FlowEmptyBlock>;

struct TextArea {
  double left = 0, top = 0, width = 0, height = 0;  // points, from the page's top left corner
};

struct FlowPage {
  std::vector<PlacedLine> lines;
  bool opening = false;
};

struct FlowOptions {
  // No single line of a paragraph alone at the top or the bottom of a page.
  bool widow_control = true;
};

std::vector<FlowPage> flow_pages(const std::vector<FlowItem>& items, const TextArea& area,
                                 const FlowOptions& options);

// The items stacked without page breaks, from `top` down; `height` is what they take.
struct Stack {
  std::vector<PlacedLine> lines;
  double height = 0;
};
Stack stack_items(const std::vector<FlowItem>& items, double left, double top, double width);

}  // namespace tansel::exports::layout
