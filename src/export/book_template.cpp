#include "export/book_template.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include "export/export_model.h"
#include "export/layout/pages.h"

namespace tansel::exports {

namespace {

using namespace layout;
using nlohmann::json;

constexpr double kCm = 72 / 2.54;

// Families.
const std::vector<std::string> kFallback{"Literata",      "Inter", "Bitter", "iA Writer Quattro S",
                                         "Courier Prime", "Geist"};
constexpr const char* kManuscriptFamily = "Courier Prime";

FamilyList families(std::string first) {
  std::vector<std::string> list{std::move(first)};
  list.insert(list.end(), kFallback.begin(), kFallback.end());
  return family_list(std::move(list));
}

std::string book_family(std::string_view face) {
  if (face == "sans") return "Inter";
  if (face == "slab") return "Bitter";
  if (face == "mono") return "iA Writer Quattro S";
  if (face == "machine") return "Courier Prime";
  return "Literata";
}

// Colours.
constexpr Colour kInk = rgb(0x1A1A1A);
constexpr Colour kFurniture = rgb(0x9A9A96);
constexpr Colour kTitlePageAuthor = rgb(0x6E6E6A);
constexpr Colour kTitles = rgb(0x111111);
constexpr Colour kQuiet = rgb(0x8E8E8A);
constexpr Colour kPartLabel = rgb(0xA3A3A0);

// The numbers of one style.
struct Measures {
  double page_width, page_height;
  TextArea area;
  double size, leading, paragraph_extra, indent;
  Alignment alignment;
  Breaking breaking;
  bool hyphenate;
  FamilyList text_families;
};

Measures manuscript_measures(bool letter) {
  double width = letter ? 8.5 * 72 : 21 * kCm;
  double height = letter ? 11 * 72 : 29.7 * kCm;
  double margin = 2.5 * kCm;
  return {width,
          height,
          {margin, margin, width - 2 * margin, height - 2 * margin},
          12,
          12,
          0,
          1.27 * kCm,
          Alignment::Left,
          Breaking::FirstFit,
          false,
          families(kManuscriptFamily)};
}

Measures book_measures(std::string_view face, std::string_view paragraphs,
                       std::string_view spacing) {
  double width = 13 * kCm, height = 20 * kCm;
  double size = 10.5;
  double extra = 0;
  if (spacing == "normal" || (spacing == "tight" && paragraphs == "block")) extra = 0.45 * size;
  if (spacing == "airy") extra = 0.9 * size;
  TextArea area{1.4 * kCm, 1.55 * kCm, width - 2.8 * kCm, height - 1.55 * kCm - 1.7 * kCm};
  return {width,
          height,
          area,
          size,
          4.9,
          extra,
          paragraphs == "block" ? 0 : 1.5 * size,
          Alignment::Justified,
          Breaking::Optimal,
          true,
          families(book_family(face))};
}

std::string upper(std::string_view text, const std::string& language) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(icu::Locale(language.c_str()));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string text_of(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}
bool flag_of(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

class Template {
 public:
  explicit Template(const json& book) : book_(book) {
    const json& settings = book.at("settings");
    language_ = text_of(book, "language");
    french_ = language_ == "fr";
    title_ = text_of(book, "title");
    author_ = text_of(book, "author");
    manuscript_ = text_of(settings, "style") == "manuscript";
    title_page_ = flag_of(settings, "titlePage");
    paragraphs_ = text_of(settings, "paragraphs");
    measures_ = manuscript_ ? manuscript_measures(text_of(settings, "pageSize") == "letter")
                            : book_measures(text_of(settings, "face"), paragraphs_,
                                            text_of(settings, "spacing"));
    words_ = book.value("words", std::uint64_t{0});
    surname_ = head_surname(text_of(book, "surname"), author_);
  }

  Document run() {
    Document document{title_, author_, {}};
    if (title_page_) document.pages.push_back(title_page());
    std::vector<FlowPage> flowed = flow_pages(body(), measures_.area, FlowOptions{true});
    int number = 1;
    for (FlowPage& flowed_page : flowed) {
      Page page = blank_page();
      page.lines = std::move(flowed_page.lines);
      add_furniture(page, number, flowed_page.opening);
      document.pages.push_back(std::move(page));
      ++number;
    }
    return document;
  }

 private:
  TextStyle text_style(bool bold = false, bool italic = false) const {
    return {measures_.text_families, measures_.size, bold, italic, kInk, 0};
  }
  TextStyle accent(const FamilyList& family, double size, Colour colour,
                   double tracking = 0) const {
    return {family, size, false, false, colour, tracking};
  }

  ParagraphSpec centred(std::vector<Span> spans) const {
    ParagraphSpec paragraph_spec;
    paragraph_spec.spans = std::move(spans);
    paragraph_spec.language = language_;
    paragraph_spec.alignment = Alignment::Centre;
    paragraph_spec.breaking = measures_.breaking;
    paragraph_spec.leading = measures_.leading;
    return paragraph_spec;
  }

  ParagraphSpec body_paragraph(std::vector<Span> spans, bool indent) const {
    ParagraphSpec paragraph_spec;
    paragraph_spec.spans = std::move(spans);
    paragraph_spec.language = language_;
    paragraph_spec.hyphenate = measures_.hyphenate;
    paragraph_spec.alignment = measures_.alignment;
    paragraph_spec.breaking = measures_.breaking;
    paragraph_spec.indent = indent ? measures_.indent : 0;
    paragraph_spec.leading = measures_.leading;
    return paragraph_spec;
  }

  Page blank_page() const { return {measures_.page_width, measures_.page_height, {}}; }

  double paragraph_space() const { return measures_.leading + measures_.paragraph_extra; }

  // Spaces and text of one block, with the paragraph spacing on both sides.
  void add(std::vector<FlowItem>& items, ParagraphSpec paragraph_spec,
           bool keep_with_next = false) const {
    items.push_back(FlowSpace{paragraph_space(), true});
    items.push_back(FlowParagraph{std::move(paragraph_spec), keep_with_next});
    items.push_back(FlowSpace{paragraph_space(), true});
  }

  std::vector<FlowItem> body() const {
    std::vector<FlowItem> items;
    const json& content = book_.at("content");
    bool flush_next = true;  // the English scheme: no indent on the first body line
    for (const json& block : content) {
      std::string type = text_of(block, "type");
      if (type == "heading") {
        add_heading(items, block);
        flush_next = true;
      } else if (type == "sceneBreak") {
        add_scene_break(items);
        flush_next = true;
      } else if (type == "paragraph" || type == "dialogue") {
        bool indent =
            manuscript_ || paragraphs_ == "french" || (paragraphs_ == "english" && !flush_next);
        add(items, body_paragraph(body_spans(block, type == "dialogue"), indent));
        flush_next = false;
      }
    }
    return items;
  }

  std::vector<Span> body_spans(const json& block, bool dialogue) const {
    std::vector<Span> spans;
    if (dialogue) spans.push_back({"\u2014\u00A0", text_style()});
    auto runs = block.find("runs");
    if (runs == block.end() || !runs->is_array()) return spans;
    for (const json& run : *runs) {
      spans.push_back(
          {text_of(run, "text"), text_style(flag_of(run, "bold"), flag_of(run, "italic"))});
    }
    if (spans.empty()) spans.push_back({"", text_style()});
    return spans;
  }

  void add_heading(std::vector<FlowItem>& items, const json& block) const {
    std::string role = text_of(block, "role");
    std::string label = text_of(block, "label");
    std::string title = text_of(block, "title");
    if (role == "scene") {
      add_scene_title(items, label, title);
      return;
    }
    items.push_back(FlowPageBreak{true});
    if (manuscript_) {
      items.push_back(FlowSpace{7.1 * kCm, false});
      std::string text = label.empty() ? "" : upper(label, language_);
      if (!label.empty() && !title.empty()) text += "\n";
      text += title;
      if (!text.empty()) items.push_back(FlowParagraph{centred({{text, text_style()}})});
      items.push_back(FlowSpace{measures_.size + measures_.leading, false});
      return;
    }
    items.push_back(FlowSpace{3.44 * kCm, false});
    if (!label.empty()) {
      if (role == "part") {
        items.push_back(FlowParagraph{
            centred({{upper(label, language_), accent(sans_accent_, 7.5, kPartLabel, 0.14)}})});
        items.push_back(FlowSpace{0.58 * kCm, false});
      } else {
        items.push_back(FlowParagraph{centred({{label, accent(serif_accent_, 9, kQuiet, 0.04)}})});
        if (!title.empty()) items.push_back(FlowSpace{0.2 * kCm, false});
      }
    }
    if (!title.empty()) {
      items.push_back(FlowParagraph{centred({{title, accent(serif_accent_, 18.75, kTitles)}})});
    }
    items.push_back(FlowSpace{1 * kCm, false});
  }

  double block_space() const { return 2 * (measures_.size + measures_.leading) - measures_.size; }

  void add_scene_title(std::vector<FlowItem>& items, const std::string& label,
                       const std::string& title) const {
    std::string text = label;
    if (!label.empty() && !title.empty()) text += " / ";
    text += title;
    TextStyle style = manuscript_ ? text_style() : accent(serif_accent_, 9.75, kQuiet);
    items.push_back(FlowSpace{block_space(), true});
    items.push_back(FlowParagraph{centred({{text, style}}), true});
    items.push_back(FlowSpace{measures_.size + measures_.leading, true});
  }

  void add_scene_break(std::vector<FlowItem>& items) const {
    items.push_back(FlowSpace{block_space(), true});
    items.push_back(FlowParagraph{centred({{manuscript_ ? "#" : "* * *", text_style()}}), true});
    items.push_back(FlowSpace{block_space(), true});
  }

  Page title_page() const {
    Page page = blank_page();
    const TextArea& area = measures_.area;
    auto place = [&](const std::vector<FlowItem>& items, double top) {
      Stack stack = stack_items(items, area.left, top, area.width);
      page.lines.insert(page.lines.end(), stack.lines.begin(), stack.lines.end());
      return stack.height;
    };
    auto height_of = [&](const std::vector<FlowItem>& items) {
      return stack_items(items, 0, 0, area.width).height;
    };
    std::string genre = french_ ? "roman" : "a novel";
    if (manuscript_) {
      if (!author_.empty()) {
        ParagraphSpec author = centred({{author_, text_style()}});
        author.alignment = Alignment::Left;
        place({FlowParagraph{author}}, area.top);
      }
      std::vector<FlowItem> centre{FlowParagraph{
          centred({{upper(title_, language_), text_style(true)}, {"\n" + genre, text_style()}})}};
      if (!author_.empty()) {
        centre.push_back(FlowSpace{measures_.size + measures_.leading, false});
        centre.push_back(
            FlowParagraph{centred({{(french_ ? "par " : "by ") + author_, text_style()}})});
      }
      place(centre, area.top + (area.height - height_of(centre)) / 2);
      std::vector<FlowItem> count{
          FlowParagraph{centred({{word_count_line(words_, french_), text_style()}})}};
      place(count, area.top + area.height - height_of(count));
      return page;
    }
    std::vector<FlowItem> items{FlowSpace{5.3 * kCm, false}};
    if (!author_.empty()) {
      items.push_back(FlowParagraph{centred(
          {{upper(author_, language_), accent(sans_accent_, 8.25, kTitlePageAuthor, 0.16)}})});
      items.push_back(FlowSpace{0.69 * kCm, false});
    }
    items.push_back(FlowParagraph{centred({{title_, accent(serif_accent_, 25.5, kTitles)}})});
    items.push_back(FlowSpace{0.37 * kCm, false});
    TextStyle genre_style = text_style(false, true);
    genre_style.size = 9.75;
    genre_style.colour = kQuiet;
    items.push_back(FlowParagraph{centred({{genre, genre_style}})});
    place(items, area.top);
    return page;
  }

  void add_furniture(Page& page, int number, bool opening) const {
    const TextArea& area = measures_.area;
    auto place_line = [&](ParagraphSpec paragraph_spec, double baseline) {
      Stack stack =
          stack_items({FlowParagraph{std::move(paragraph_spec)}}, area.left, 0, area.width);
      for (PlacedLine& line : stack.lines) {
        line.baseline += baseline - stack.lines.front().set_line().height * 0.8;
        page.lines.push_back(std::move(line));
      }
    };
    if (manuscript_) {
      ParagraphSpec head =
          centred({{manuscript_head(surname_, upper(title_, language_), number), text_style()}});
      head.alignment = Alignment::Right;
      place_line(std::move(head), area.top - 0.5 * kCm - 0.2 * measures_.size);
      return;
    }
    if (opening) return;
    double head_size = 7.1;
    place_line(
        centred({{upper(title_, language_), accent(sans_accent_, head_size, kFurniture, 0.14)}}),
        area.top - 0.5 * kCm - 0.2 * head_size);
    double folio_size = 7.5;
    place_line(centred({{std::to_string(number), accent(sans_accent_, folio_size, kFurniture)}}),
               area.top + area.height + 0.64 * kCm + 0.8 * folio_size);
  }

  const FamilyList sans_accent_ = families("Geist");
  const FamilyList serif_accent_ = families("Geist Serif");
  const json& book_;
  std::string language_, title_, author_, surname_, paragraphs_;
  bool french_ = false, manuscript_ = false, title_page_ = false;
  std::uint64_t words_ = 0;
  Measures measures_;
};

}  // namespace

std::string word_count_line(std::uint64_t words, bool french) {
  std::uint64_t rounded = (words / 100 + (words % 100 >= 50 ? 1 : 0)) * 100;
  std::string digits = std::to_string(rounded);
  std::string grouped;
  std::string separator = french ? "\u00A0" : ",";
  for (std::size_t i = 0; i < digits.size(); ++i) {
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
  while (cut > 0) {
    std::size_t start = cut - 1;
    while (start > 0 && (static_cast<unsigned char>(whole[start]) & 0xC0) == 0x80) --start;
    std::string piece = whole.substr(start, cut - start);
    if (trim_unicode_space(piece).empty()) break;
    cut = start;
  }
  return whole.substr(cut);
}

tl::expected<layout::Document, std::vector<std::string>> lay_out_book(std::string_view book_json) {
  json book = json::parse(book_json, nullptr, false);
  if (book.is_discarded() || !book.is_object() || !book.contains("settings") ||
      !book["settings"].is_object() || !book.contains("content") || !book["content"].is_array()) {
    return tl::unexpected(std::vector<std::string>{"book.json does not hold a book"});
  }
  return Template(book).run();
}

}  // namespace tansel::exports
