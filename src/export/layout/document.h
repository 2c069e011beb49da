// The laid-out document: pages of placed lines, ready for the PDF and SVG writers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "export/layout/paragraph.h"

namespace tansel::exports::layout {

struct PlacedLine {
  std::shared_ptr<const SetParagraph> paragraph;
  std::size_t line = 0;
  double x = 0;         // the line's start, points from the page's left edge
  double baseline = 0;  // points from the page's top edge

  const SetLine& set_line() const { return paragraph->lines[line]; }
};

struct Page {
  double width = 0;  // points
  double height = 0;
  std::vector<PlacedLine> lines;
};

struct Document {
  std::string title;
  std::string author;  // empty: none
  std::vector<Page> pages;
};

}  // namespace tansel::exports::layout
