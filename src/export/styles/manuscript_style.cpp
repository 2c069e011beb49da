// The submission manuscript: Courier Prime at 12 pt on a 24 pt grid, ragged right, A4 or US
// Letter, a running head on every page but the title page.
#include "export/book_template.h"
#include "export/styles/style_tools.h"

namespace tansel::exports {

using namespace layout;

namespace {

// All sizes are in points: Letter is 612 by 792. The margins are the same on both papers, so the
// text area takes up the difference; on Letter it is about 470 pt wide.
Measures manuscript_measures(bool letter) {
  Measures measures;
  measures.page_width = letter ? 8.5 * 72 : 21 * kCm;
  measures.page_height = letter ? 11 * 72 : 29.7 * kCm;
  double margin = 2.5 * kCm;
  measures.area = {margin, margin, measures.page_width - 2 * margin,
                   measures.page_height - 2 * margin};
  measures.size = 12;
  measures.leading = 12;
  measures.indent = 1.27 * kCm;
  measures.alignment = Alignment::Left;
  measures.breaking = Breaking::FirstFit;
  measures.text_families = families("Courier Prime");
  return measures;
}

class ManuscriptStyle final : public StyleBase {
 public:
  explicit ManuscriptStyle(const BookFacts& facts)
      : StyleBase(facts, manuscript_measures(facts.settings.page_size == PageSize::Letter)) {}

  // Label and title go into one paragraph, split by a line break only when both are there:
  // "Chapter 3" and "Rain" give "CHAPTER 3" above "Rain". The title keeps its case. The spaces
  // above and below stay even with no text.
  void opening(FlowItems& items, const Heading& heading) const override {
    items.emplace_back(std::in_place_type<FlowPageBreak>, true);
    items.emplace_back(std::in_place_type<FlowSpace>, 7.1 * kCm, false);
    std::string text = heading.label.empty() ? "" : upper(heading.label, facts_.language);
    if (!heading.label.empty() && !heading.title.empty()) text += "\n";
    text += heading.title;
    if (!text.empty()) add_paragraph(items, centred({{text, plain()}}));
    items.emplace_back(std::in_place_type<FlowSpace>, pitch(), false);
  }

  void scene_title(FlowItems& items, const Heading& heading) const override {
    add_scene_title(items, scene_title_text(heading), plain());
  }

  void scene_break(FlowItems& items) const override { add_scene_break(items, "#"); }

  // Ignores the flag for a paragraph after a break: here all paragraphs are indented.
  void body(FlowItems& items, std::vector<Span> spans, bool) const override {
    add_body(items, body_paragraph(std::move(spans), true));
  }

  // Places three blocks on their own: the author at the top, the title in the middle and the word
  // count at the foot. A longer title therefore moves neither of the others.
  Page title_page() const override {
    Page page = blank_page();
    const TextArea& text_area = area();
    const std::string& author = facts_.author;
    if (!author.empty()) {
      ParagraphRequest line = centred({{author, plain()}});
      // centred() fills in language and leading; only the alignment is changed.
      line.alignment = Alignment::Left;
      place(page, only(std::move(line)), text_area.top);
    }
    std::string genre = facts_.french ? "roman" : "a novel";
    FlowItems centre =
        only(centred({{upper(facts_.title, facts_.language), text_style(true, false)},
                      {"\n" + genre, plain()}}));
    if (!author.empty()) {
      centre.emplace_back(std::in_place_type<FlowSpace>, pitch(), false);
      centre.push_back(
          FlowParagraph{centred({{(facts_.french ? "par " : "by ") + author, plain()}})});
    }
    // Centred by measured height, so `centre` must be complete by now: a block of 100 in an area
    // of 600 starts 250 below the top.
    place(page, centre, text_area.top + (text_area.height - height_of(centre)) / 2);
    FlowItems count = only(centred({{word_count_line(facts_.words, facts_.french), plain()}}));
    // Starting one block height above the foot makes the block end on the area's lower edge.
    place(page, count, text_area.top + text_area.height - height_of(count));
    return page;
  }

  // The opening flag is ignored, so pages with an opening carry the head as well.
  void furniture(Page& page, int number, bool) const override {
    ParagraphRequest head = centred(
        {{manuscript_head(facts_.surname, upper(facts_.title, facts_.language), number), plain()}});
    head.alignment = Alignment::Right;
    // 0.2 of the size, 2.4 pt, leaves room for descenders above the 0.5 cm gap.
    place_line(page, std::move(head), area().top - 0.5 * kCm - 0.2 * measures_.size);
  }

 private:
  TextStyle plain() const { return text_style(false, false); }
};

}  // namespace

std::unique_ptr<PageStyle> manuscript_style(const BookFacts& facts) {
  return std::make_unique<ManuscriptStyle>(facts);
}

}  // namespace tansel::exports
