/*
 * Turns text and a style's measures into paragraphs, and paragraphs into placed lines. One group
 * of methods builds paragraph requests and appends them, with their spaces, to a flow that the
 * caller owns. The other group runs the layout at once, for title pages and running heads, and
 * adds the resulting lines to a page. Both read the facts and measures stored by the constructor,
 * so a style changes its look by the measures and text styles it passes in.
 */
#include "export/styles/style_tools.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tansel::exports {

using namespace layout;

namespace {

constexpr Colour kInk = rgb(0x1A1A1A);

const std::vector<std::string> kFallback{"Literata",      "Inter", "Bitter", "iA Writer Quattro S",
                                         "Courier Prime", "Geist"};

}  // namespace

FamilyList families(std::string first) {
  std::vector<std::string> list{std::move(first)};
  // The family asked for goes first and is not removed from the rest: "Inter" gives Inter,
  // Literata, Inter, Bitter and so on.
  list.insert(list.end(), kFallback.begin(), kFallback.end());
  return family_list(std::move(list));
}

// "2" and "Rain" give "2 / Rain"; one part alone gets no slash. With both empty the result is
// empty, a case add_scene_title handles.
std::string scene_title_text(const Heading& heading) {
  std::string text = heading.label;
  if (!heading.label.empty() && !heading.title.empty()) text += " / ";
  return text + heading.title;
}

std::string upper(std::string_view text, const std::string& language) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // Case depends on the language: a Turkish i becomes a dotted capital, and a German ß becomes SS.
  // The result may thus be longer than the input, and going byte by byte would not do.
  unicode.toUpper(icu::Locale(language.c_str()));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

StyleBase::StyleBase(const BookFacts& facts, Measures measures)
    : facts_(facts), measures_(std::move(measures)) {}

Page StyleBase::blank_page() const {
  return {measures_.page_width, measures_.page_height, {}};
}

TextStyle StyleBase::text_style(bool bold, bool italic) const {
  // The values are given by position, the last being the tracking, so they must follow the order
  // of TextStyle's fields.
  return {measures_.text_families, measures_.size, bold, italic, kInk, 0};
}

TextStyle StyleBase::accent(const FamilyList& family, double size, Colour colour,
                            double tracking) const {
  return {family, size, false, false, colour, tracking};
}

// Takes breaking and leading from the measures but always centres; callers that want another
// alignment change the returned request.
ParagraphRequest StyleBase::centred(std::vector<Span> spans) const {
  ParagraphRequest paragraph_request;
  paragraph_request.spans = std::move(spans);
  paragraph_request.language = facts_.language;
  paragraph_request.alignment = Alignment::Centre;
  paragraph_request.breaking = measures_.breaking;
  paragraph_request.leading = measures_.leading;
  return paragraph_request;
}

ParagraphRequest StyleBase::body_paragraph(std::vector<Span> spans, bool indent) const {
  ParagraphRequest paragraph_request;
  paragraph_request.spans = std::move(spans);
  paragraph_request.language = facts_.language;
  paragraph_request.hyphenate = measures_.hyphenate;
  paragraph_request.alignment = measures_.alignment;
  paragraph_request.breaking = measures_.breaking;
  // The caller decides whether to indent, the measures how far. In a book with block paragraphs
  // that distance is 0 too.
  paragraph_request.indent = indent ? measures_.indent : 0;
  paragraph_request.leading = measures_.leading;
  return paragraph_request;
}

void StyleBase::add_body(FlowItems& items, ParagraphRequest paragraph_request) const {
  // The same space goes before and after: in a book with Normal spacing, 4.9 + 4.725 = 9.625 pt.
  double space = measures_.leading + measures_.paragraph_extra;
  items.emplace_back(std::in_place_type<FlowSpace>, space, true);
  items.emplace_back(std::in_place_type<FlowParagraph>, std::move(paragraph_request), false);
  items.emplace_back(std::in_place_type<FlowSpace>, space, true);
}

void StyleBase::add_scene_title(FlowItems& items, const std::string& text,
                                const TextStyle& style) const {
  items.emplace_back(std::in_place_type<FlowSpace>, block_space(), true);
  if (text.empty()) {
    // Nothing to show, but both spaces stay: the manuscript keeps its grid.
    items.emplace_back(std::in_place_type<FlowEmptyBlock>, true);
  } else {
    // The last argument keeps the title with what follows, so that it is not left alone at the
    // foot of a page.
    items.emplace_back(std::in_place_type<FlowParagraph>, centred({{text, style}}), true);
  }
  items.emplace_back(std::in_place_type<FlowSpace>, pitch(), true);
}

// Unlike a scene title, the mark has the same block space on both sides.
void StyleBase::add_scene_break(FlowItems& items, const std::string& mark) const {
  items.emplace_back(std::in_place_type<FlowSpace>, block_space(), true);
  items.emplace_back(std::in_place_type<FlowParagraph>, centred({{mark, text_style(false, false)}}),
                     true);
  items.emplace_back(std::in_place_type<FlowSpace>, block_space(), true);
}

void StyleBase::add_paragraph(FlowItems& items, ParagraphRequest paragraph_request,
                              bool keep_with_next) {
  items.emplace_back(std::in_place_type<FlowParagraph>, std::move(paragraph_request),
                     keep_with_next);
}

// Wraps one paragraph as a flow, the form that place() and height_of() take.
FlowItems StyleBase::only(ParagraphRequest paragraph_request) {
  FlowItems items;
  items.emplace_back(std::in_place_type<FlowParagraph>, std::move(paragraph_request), false);
  return items;
}

// Adds to the lines already on the page, so a page can be built in several calls. The caller picks
// `top` and must see that the items fit, as nothing here starts a new page.
double StyleBase::place(Page& page, const FlowItems& items, double top) const {
  const TextArea& text_area = measures_.area;
  Stack stack = stack_items(items, text_area.left, top, text_area.width);
  page.lines.insert(page.lines.end(), stack.lines.begin(), stack.lines.end());
  return stack.height;
}

double StyleBase::height_of(const FlowItems& items) const {
  // Uses the same width as place(), so lines break alike and the height holds; the origin does not
  // matter.
  return stack_items(items, 0, 0, measures_.area.width).height;
}

void StyleBase::place_line(Page& page, ParagraphRequest paragraph_request, double baseline) const {
  const TextArea& text_area = measures_.area;
  // Stacked from 0, then moved down by the wanted baseline less 0.8 of the first line's height:
  // for a baseline of 50 and a height of 10, by 42.
  Stack stack = stack_items(only(std::move(paragraph_request)), text_area.left, 0, text_area.width);
  for (PlacedLine& line : stack.lines) {
    line.baseline += baseline - stack.lines.front().set_line().height * 0.8;
    page.lines.push_back(std::move(line));
  }
}

}  // namespace tansel::exports
