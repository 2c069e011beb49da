// A page style: its measures, and how it sets each kind of block, the title page and the running
// furniture. The template walks the book's blocks and asks the style for each one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/export_model.h"
#include "export/layout/document.h"
#include "export/layout/pages.h"

namespace tansel::exports {

// What the styles read of the book besides its blocks, as book.json gives it (the author
// trimmed, the language a primary code).
struct BookFacts {
  std::string title;
  std::string author;
  std::string surname;  // of the running head: the model's surname trimmed, else the author's
  std::string language;
  bool french = false;
  std::uint64_t words = 0;
  Settings settings;
};

using FlowItems = std::vector<layout::FlowItem>;

class PageStyle {
 public:
  virtual ~PageStyle() = default;

  virtual const layout::TextArea& area() const = 0;
  virtual layout::Page blank_page() const = 0;
  virtual layout::TextStyle text_style(bool bold, bool italic) const = 0;

  // A part or chapter opening; it starts a page of its own.
  virtual void opening(FlowItems& items, const Heading& heading) const = 0;
  virtual void scene_title(FlowItems& items, const Heading& heading) const = 0;
  virtual void scene_break(FlowItems& items) const = 0;
  // A paragraph or dialogue line; `after_break`: the first of the text or after a heading or a
  // scene break.
  virtual void body(FlowItems& items, std::vector<layout::Span> spans, bool after_break) const = 0;

  virtual layout::Page title_page() const = 0;
  // The running head and folio of page `number`; `opening`: a page where an opening begins.
  virtual void furniture(layout::Page& page, int number, bool opening) const = 0;
};

std::unique_ptr<PageStyle> manuscript_style(const BookFacts& facts);
std::unique_ptr<PageStyle> book_style(const BookFacts& facts);

}  // namespace tansel::exports
