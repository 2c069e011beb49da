// What the two page styles share: their measures, the families, capitals in the text's language,
// and the paragraph and placement helpers built on those.
#pragma once

#include <string>
#include <string_view>

#include "export/styles/page_style.h"

namespace tansel::exports {

inline constexpr double kCm = 72 / 2.54;

// The numbers of one style.
struct Measures {
  double page_width = 0, page_height = 0;
  layout::TextArea area;
  double size = 0, leading = 0, paragraph_extra = 0, indent = 0;
  layout::Alignment alignment = layout::Alignment::Left;
  layout::Breaking breaking = layout::Breaking::FirstFit;
  bool hyphenate = false;
  layout::FamilyList text_families;
};

// `first`, then the fallback families.
layout::FamilyList families(std::string first);

// A scene title's text: the label and the title, each only when not empty, joined by " / ".
std::string scene_title_text(const Heading& heading);

// The text in capitals by the rules of `language`.
std::string upper(std::string_view text, const std::string& language);

// The helpers of a style over its measures; the two styles derive from it.
class StyleBase : public PageStyle {
 public:
  StyleBase(const BookFacts& facts, Measures measures);

  const layout::TextArea& area() const override { return measures_.area; }
  layout::Page blank_page() const override;
  layout::TextStyle text_style(bool bold, bool italic) const override;

 protected:
  layout::TextStyle accent(const layout::FamilyList& family, double size, layout::Colour colour,
                           double tracking = 0) const;
  layout::ParagraphRequest centred(std::vector<layout::Span> spans) const;
  layout::ParagraphRequest body_paragraph(std::vector<layout::Span> spans, bool indent) const;
  double pitch() const { return measures_.size + measures_.leading; }
  // The space of scene breaks and above scene titles: twice the pitch minus the size.
  double block_space() const { return 2 * pitch() - measures_.size; }
  // A body paragraph with the paragraph spacing on both sides.
  void add_body(FlowItems& items, layout::ParagraphRequest paragraph_request) const;
  // A scene title: its spaces, and its one line when it has a text; it stays with what follows.
  void add_scene_title(FlowItems& items, const std::string& text,
                       const layout::TextStyle& style) const;
  void add_scene_break(FlowItems& items, const std::string& mark) const;
  // Items are built in place in their lists: GCC 12 misreads a moved variant as uninitialised.
  static void add_paragraph(FlowItems& items, layout::ParagraphRequest paragraph_request,
                            bool keep_with_next = false);
  // One paragraph as the only item.
  static FlowItems only(layout::ParagraphRequest paragraph_request);
  // Stacks the items on the page from `top` down in the text area's width; answers the height.
  double place(layout::Page& page, const FlowItems& items, double top) const;
  double height_of(const FlowItems& items) const;
  // One line whose baseline lies at `baseline`.
  void place_line(layout::Page& page, layout::ParagraphRequest paragraph_request,
                  double baseline) const;

  const BookFacts facts_;
  Measures measures_;
  const layout::FamilyList sans_accent_ = families("Geist");
  const layout::FamilyList serif_accent_ = families("Geist Serif");
};

}  // namespace tansel::exports
