// The typeset book: 13 × 20 cm pages in the writer's face, justified and hyphenated, openings
// without head or folio.
#include "export/styles/style_tools.h"

namespace tansel::exports {

using namespace layout;

namespace {

constexpr Colour kFurniture = rgb(0x9A9A96);
constexpr Colour kTitlePageAuthor = rgb(0x6E6E6A);
constexpr Colour kTitles = rgb(0x111111);
constexpr Colour kQuiet = rgb(0x8E8E8A);
constexpr Colour kPartLabel = rgb(0xA3A3A0);

// Serif leaves the switch and shares the final return, so that a value outside the enum also gets
// Literata.
std::string text_family(exports::Face face) {
  switch (face) {
    case exports::Face::Sans:
      return "Inter";
    case exports::Face::Slab:
      return "Bitter";
    case exports::Face::Mono:
      return "iA Writer Quattro S";
    case exports::Face::Machine:
      return "Courier Prime";
    case exports::Face::Serif:
      break;
  }
  return "Literata";
}

Measures book_measures(const Settings& settings) {
  Measures measures;
  measures.page_width = 13 * kCm;
  measures.page_height = 20 * kCm;
  // The side margins are equal, and the foot is a little deeper than the head: the text area is
  // 10.2 cm wide and 16.75 cm high.
  measures.area = {1.4 * kCm, 1.55 * kCm, measures.page_width - 2.8 * kCm,
                   measures.page_height - 1.55 * kCm - 1.7 * kCm};
  measures.size = 10.5;
  measures.leading = 4.9;
  bool block = settings.paragraphs == Paragraphs::Block;
  // Block paragraphs have no indent to tell them apart, so even Tight spacing gives them the extra
  // 4.725 pt that Normal gives to all. Tight with indented paragraphs keeps the default, and Airy
  // sets 9.45 pt.
  if (settings.spacing == Spacing::Normal || (settings.spacing == Spacing::Tight && block)) {
    measures.paragraph_extra = 0.45 * measures.size;
  }
  if (settings.spacing == Spacing::Airy) measures.paragraph_extra = 0.9 * measures.size;
  measures.indent = block ? 0 : 1.5 * measures.size;
  measures.alignment = Alignment::Justified;
  measures.breaking = Breaking::Optimal;
  measures.hyphenate = true;
  measures.text_families = families(text_family(settings.face));
  return measures;
}

class BookStyle final : public StyleBase {
 public:
  explicit BookStyle(const BookFacts& facts) : StyleBase(facts, book_measures(facts.settings)) {}

  // The break, the 3.44 cm above and the 1 cm below are added even when the heading has neither
  // label nor title, so text starts at the same depth after each such opening.
  void opening(FlowItems& items, const Heading& heading) const override {
    items.emplace_back(std::in_place_type<FlowPageBreak>, true);
    items.emplace_back(std::in_place_type<FlowSpace>, 3.44 * kCm, false);
    const std::string& label = heading.label;
    const std::string& title = heading.title;
    if (!label.empty()) {
      // A part's label is set in spaced sans capitals, any other label as it stands in the serif.
      // The part's space follows even without a title, while the other label's space is added only
      // when a title comes after it.
      if (heading.role == HeadingRole::Part) {
        add_paragraph(items, centred({{upper(label, facts_.language),
                                       accent(sans_accent_, 7.5, kPartLabel, 0.14)}}));
        items.emplace_back(std::in_place_type<FlowSpace>, 0.58 * kCm, false);
      } else {
        add_paragraph(items, centred({{label, accent(serif_accent_, 9, kQuiet, 0.04)}}));
        if (!title.empty()) items.emplace_back(std::in_place_type<FlowSpace>, 0.2 * kCm, false);
      }
    }
    if (!title.empty()) {
      add_paragraph(items, centred({{title, accent(serif_accent_, 18.75, kTitles)}}));
    }
    items.emplace_back(std::in_place_type<FlowSpace>, 1 * kCm, false);
  }

  void scene_title(FlowItems& items, const Heading& heading) const override {
    add_scene_title(items, scene_title_text(heading), accent(serif_accent_, 9.75, kQuiet));
  }

  void scene_break(FlowItems& items) const override { add_scene_break(items, "* * *"); }

  void body(FlowItems& items, std::vector<Span> spans, bool after_break) const override {
    Paragraphs scheme = facts_.settings.paragraphs;
    // French indents each paragraph, English all but the first after a break, and Block none.
    bool indent = scheme == Paragraphs::French || (scheme == Paragraphs::English && !after_break);
    add_body(items, body_paragraph(std::move(spans), indent));
  }

  // Stacks the items from the top of the text area. Without an author both the line and its space
  // go, so the title moves up.
  Page title_page() const override {
    Page page = blank_page();
    FlowItems items;
    items.emplace_back(std::in_place_type<FlowSpace>, 5.3 * kCm, false);
    if (!facts_.author.empty()) {
      add_paragraph(items, centred({{upper(facts_.author, facts_.language),
                                     accent(sans_accent_, 8.25, kTitlePageAuthor, 0.16)}}));
      items.emplace_back(std::in_place_type<FlowSpace>, 0.69 * kCm, false);
    }
    items.push_back(FlowParagraph{centred({{facts_.title, accent(serif_accent_, 25.5, kTitles)}})});
    items.emplace_back(std::in_place_type<FlowSpace>, 0.37 * kCm, false);
    // accent() has no italic, so the genre starts from the body style and replaces its size and
    // colour.
    TextStyle genre = text_style(false, true);
    genre.size = 9.75;
    genre.colour = kQuiet;
    add_paragraph(items, centred({{facts_.french ? "roman" : "a novel", genre}}));
    place(page, items, area().top);
    return page;
  }

  void furniture(Page& page, int number, bool opening) const override {
    if (opening) return;
    const TextArea& text_area = area();
    constexpr double kHeadSize = 7.1;
    // The last argument is a baseline. Taking off 0.2 of the size, here 1.42 pt, leaves room for
    // descenders, so that the head ends about 0.5 cm above the text.
    place_line(page,
               centred({{upper(facts_.title, facts_.language),
                         accent(sans_accent_, kHeadSize, kFurniture, 0.14)}}),
               text_area.top - 0.5 * kCm - 0.2 * kHeadSize);
    constexpr double kFolioSize = 7.5;
    // The folio mirrors this below the text: 0.8 of its size, 6 pt, is added for the part of the
    // line above the baseline, which leaves the gap at about 0.64 cm.
    place_line(page,
               centred({{std::to_string(number), accent(sans_accent_, kFolioSize, kFurniture)}}),
               text_area.top + text_area.height + 0.64 * kCm + 0.8 * kFolioSize);
  }
};

}  // namespace

std::unique_ptr<PageStyle> book_style(const BookFacts& facts) {
  return std::make_unique<BookStyle>(facts);
}

}  // namespace tansel::exports
