/*
 * Turns the export model into finished pages. lay_out_book gathers the book's facts, picks a page
 * style, and lets ContentRules visit the blocks in order, each adding flow items through that
 * style. The items are then broken into pages, and the style supplies each page's blank form and
 * furniture. The remaining functions build the word count line and the running head's text.
 */
#include "export/book_template.h"

#include <fmt/format.h>

#include "export/export_model.h"
#include "export/styles/page_style.h"

namespace tansel::exports {

namespace {

using namespace layout;

// One rule per kind of block: a kind without its rule does not compile.
class ContentRules {
 public:
  ContentRules(const PageStyle& style, FlowItems& items) : style_(style), items_(items) {}

  void operator()(const Heading& heading) {
    if (heading.role == HeadingRole::Scene) {
      style_.scene_title(items_, heading);
    } else {
      style_.opening(items_, heading);
    }
    // Stays set until the next body block, which passes it to the style and clears it.
    after_break_ = true;
  }
  void operator()(const Paragraph& paragraph) { body(spans({}, paragraph.runs)); }
  // A dialogue line opens with an em dash and a no-break space.
  void operator()(const Dialogue& dialogue) { body(spans("\u2014\u00A0", dialogue.runs)); }
  void operator()(const SceneBreak&) {
    style_.scene_break(items_);
    after_break_ = true;
  }

 private:
  std::vector<Span> spans(std::string opening, const std::vector<Run>& runs) const {
    std::vector<Span> out;
    // The opening is a span of its own in the regular style, even when the first run is bold or
    // italic.
    if (!opening.empty()) out.push_back({std::move(opening), style_.text_style(false, false)});
    for (const Run& run : runs) out.push_back({run.text, style_.text_style(run.bold, run.italic)});
    // A block without runs still yields one empty span, so the style never receives an empty list.
    if (out.empty()) out.push_back({"", style_.text_style(false, false)});
    return out;
  }
  void body(std::vector<Span> line_spans) {
    style_.body(items_, std::move(line_spans), after_break_);
    after_break_ = false;
  }

  const PageStyle& style_;
  FlowItems& items_;
  bool after_break_ = true;
};

}  // namespace

Document lay_out_book(const ExportModel& book) {
  // The template sees the author and the language as book.json holds them: trimmed, and cut to
  // the primary code.
  const std::string author = trim_unicode_space(book.author);
  const std::string language = primary_language(book.language);
  BookFacts facts{book.title,   author,           head_surname(book.surname, author),
                  language,     language == "fr", book.words,
                  book.settings};
  std::unique_ptr<PageStyle> style =
      book.settings.style == Style::Manuscript ? manuscript_style(facts) : book_style(facts);
  FlowItems items;
  // One visitor serves the whole book and is passed as an lvalue, so after_break_ carries over
  // from block to block. A fresh one per block would treat every paragraph as following a break.
  ContentRules rules(*style, items);
  for (const Block& block : book.content) std::visit(rules, block);

  Document document{book.title, author, {}};
  if (book.settings.title_page) document.pages.push_back(style->title_page());
  // Numbering starts with the first flowed page; the title page is not counted and gets no
  // furniture here.
  int number = 1;
  for (FlowPage& flowed : flow_pages(items, style->area(), FlowOptions{true})) {
    Page page = style->blank_page();
    page.lines = std::move(flowed.lines);
    style->furniture(page, number++, flowed.opening);
    document.pages.push_back(std::move(page));
  }
  return document;
}

std::string word_count_line(std::uint64_t words, bool french) {
  // Dividing before rounding avoids the overflow that adding 50 to a huge count could cause. 1,250
  // gives 12 + 1, so 1,300, while 1,249 gives 1,200.
  std::uint64_t rounded = (words / 100 + (words % 100 >= 50 ? 1 : 0)) * 100;
  std::string digits = std::to_string(rounded);
  std::string grouped;
  std::string separator = french ? "\u00A0" : ",";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits left are a multiple of three: in 1234600 that is
    // before indices 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return french ? fmt::format("Environ {} mots", grouped) : fmt::format("About {} words", grouped);
}

std::string manuscript_head(std::string_view surname, std::string_view title, int page) {
  if (surname.empty()) return fmt::format("{} / {}", title, page);
  return fmt::format("{} / {} / {}", surname, title, page);
}

std::string head_surname(std::string_view surname, std::string_view author) {
  std::string trimmed = trim_unicode_space(surname);
  if (!trimmed.empty()) return trimmed;
  std::string whole = trim_unicode_space(author);
  // The last word: what follows the last white space (ASCII or not) of the trimmed author.
  std::size_t cut = whole.size();
  // Steps back one whole code point at a time, so a multi-byte space is recognised and no
  // character is split. For "one two" cut goes from 7 to 4 and stops at the space, leaving "two";
  // a single word runs down to 0 and is returned whole.
  while (cut > 0) {
    std::size_t start = cut - 1;
    while (start > 0 && (static_cast<unsigned char>(whole[start]) & 0xC0) == 0x80) --start;
    std::string piece = whole.substr(start, cut - start);
    if (trim_unicode_space(piece).empty()) break;
    cut = start;
  }
  return whole.substr(cut);
}

}  // namespace tansel::exports
