#include "export/layout/pages.h"

#include <algorithm>
#include <thread>

#include "export/layout/paragraph_cache.h"

namespace tansel::exports::layout {

namespace {

constexpr double kAscentShare = 0.8;  // of a line box, above its baseline
constexpr double kFitSlack = 0.01;    // points: rounding never pushes a line to the next page
// How many lines a page may give up so as not to end on a hyphenated word.
constexpr std::size_t kHyphenRetreat = 2;

// A line, a strut (a strong space's zero-height box) or an empty block, with what stands before
// it.
struct VBox {
  const std::shared_ptr<const SetParagraph>* paragraph;  // none for the others; owned by the list
  std::size_t line = 0;
  double height = 0;
  double gap = 0;         // space before it when it follows another box on the page
  double strong_gap = 0;  // the part of it that stays at the top of a page
  bool break_before = true;
  bool new_page = false;
  bool opening = false;
  bool strut = false;
};

class VListBuilder {
 public:
  VListBuilder(const FlowOptions& options, std::size_t expected) : options_(options) {
    boxes_.reserve(expected);
  }

  // A space, a page break or an empty block.
  void add(const FlowItem& item) {
    if (const auto* space = std::get_if<FlowSpace>(&item)) {
      if (space->weak) {
        weak_ = std::max(weak_, space->amount);
      } else {
        strong_ += space->amount;
        VBox strut{nullptr, 0, 0};
        strut.strut = true;
        push(strut);
      }
    } else if (const auto* empty = std::get_if<FlowEmptyBlock>(&item)) {
      push({nullptr, 0, 0});
      keep_ = empty->keep_with_next;
    } else {
      pending_page_ = true;
      pending_opening_ = pending_opening_ || std::get<FlowPageBreak>(item).opening;
    }
  }

  void add_paragraph(const std::shared_ptr<const SetParagraph>& paragraph, bool keep_with_next) {
    std::size_t count = paragraph->lines.size();
    for (std::size_t i = 0; i < count; ++i) {
      VBox box{&paragraph, i, paragraph->lines[i].height};
      if (i > 0) {
        weak_ = paragraph->leading;
        bool orphan_or_widow = options_.widow_control && (i < 2 || count - i < 2);
        box.break_before = !orphan_or_widow;
      }
      push(std::move(box));
    }
    keep_ = keep_with_next;
  }

  std::vector<VBox> take() { return std::move(boxes_); }

 private:
  void push(VBox box) {
    // A strong space next to weak ones takes their place, on either side of it.
    bool strut = box.strut;
    box.gap = strut || after_strut_ ? strong_ : weak_;
    box.strong_gap = strong_;
    after_strut_ = strut;
    if (box.paragraph == nullptr || box.line == 0) box.break_before = !keep_;
    box.new_page = pending_page_;
    box.opening = pending_opening_;
    if (pending_page_) box.break_before = true;
    boxes_.push_back(std::move(box));
    strong_ = weak_ = 0;
    keep_ = pending_page_ = pending_opening_ = false;
  }

  FlowOptions options_;
  std::vector<VBox> boxes_;
  double weak_ = 0, strong_ = 0;
  bool keep_ = false, pending_page_ = false, pending_opening_ = false, after_strut_ = false;
};

// Layouts run on the blocking pool beside other work: a few threads are enough.
constexpr unsigned kMaxSettingThreads = 4;

// The boxes point into `paragraphs`, which keeps the set paragraphs alive while they flow.
struct VList {
  std::vector<std::shared_ptr<const SetParagraph>> paragraphs;
  std::vector<VBox> boxes;
};

VList vertical_list(const std::vector<FlowItem>& items, double width, const FlowOptions& options) {
  std::vector<const ParagraphRequest*> requests;
  for (const FlowItem& item : items) {
    if (const auto* paragraph = std::get_if<FlowParagraph>(&item))
      requests.push_back(&paragraph->paragraph_request);
  }
  // Asking for the processor count reads a system file: once is enough.
  static const unsigned threads =
      std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxSettingThreads);
  VList list{ParagraphCache::shared().get_all(requests, width, threads), {}};
  std::size_t boxes = items.size();
  for (const auto& paragraph : list.paragraphs) boxes += paragraph->lines.size();
  VListBuilder builder(options, boxes);
  std::size_t next = 0;
  for (const FlowItem& item : items) {
    if (const auto* paragraph = std::get_if<FlowParagraph>(&item)) {
      builder.add_paragraph(list.paragraphs[next++], paragraph->keep_with_next);
    } else {
      builder.add(item);
    }
  }
  list.boxes = builder.take();
  return list;
}

bool ends_with_hyphen(const VBox& box) {
  return box.paragraph != nullptr && (*box.paragraph)->lines[box.line].hyphenated;
}

// A page that would end on a hyphenated word ends a line or two earlier where a legal break
// allows it.
std::size_t avoid_hyphen_at_page_end(const std::vector<VBox>& boxes, std::size_t start,
                                     std::size_t end) {
  if (end >= boxes.size() || end <= start + 1 || !ends_with_hyphen(boxes[end - 1])) return end;
  for (std::size_t earlier = end - 1; earlier > start && end - earlier <= kHyphenRetreat;
       --earlier) {
    if (boxes[earlier].break_before && !ends_with_hyphen(boxes[earlier - 1])) return earlier;
  }
  return end;
}

void place(FlowPage& page, const VBox& box, double left, double top_of_box) {
  if (box.paragraph == nullptr) return;
  page.lines.push_back({*box.paragraph, box.line, left, top_of_box + kAscentShare * box.height});
}

}  // namespace

std::vector<FlowPage> flow_pages(const std::vector<FlowItem>& items, const TextArea& area,
                                 const FlowOptions& options) {
  VList list = vertical_list(items, area.width, options);
  const std::vector<VBox>& boxes = list.boxes;
  std::vector<FlowPage> pages;
  std::size_t start = 0;
  while (start < boxes.size()) {
    // Find where this page ends: the first box that does not fit, then back to a legal break.
    double y = 0;
    std::size_t end = start;
    for (; end < boxes.size(); ++end) {
      const VBox& box = boxes[end];
      if (end > start && box.new_page) break;
      double bottom = y + (end == start ? box.strong_gap : box.gap) + box.height;
      if (end > start && bottom > area.height + kFitSlack) {
        std::size_t legal = end;
        while (legal > start && !boxes[legal].break_before) --legal;
        if (legal > start) end = avoid_hyphen_at_page_end(boxes, start, legal);
        break;
      }
      y = bottom;
    }
    FlowPage page;
    y = 0;
    for (std::size_t i = start; i < end; ++i) {
      const VBox& box = boxes[i];
      y += i == start ? box.strong_gap : box.gap;
      place(page, box, area.left, area.top + y);
      page.opening = page.opening || box.opening;
      y += box.height;
    }
    pages.push_back(std::move(page));
    start = end;
  }
  if (pages.empty()) pages.emplace_back();  // a document has at least one page
  return pages;
}

Stack stack_items(const std::vector<FlowItem>& items, double left, double top, double width) {
  VList list = vertical_list(items, width, FlowOptions{false});
  const std::vector<VBox>& boxes = list.boxes;
  FlowPage page;
  double y = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    y += i == 0 ? boxes[i].strong_gap : boxes[i].gap;
    place(page, boxes[i], left, top + y);
    y += boxes[i].height;
  }
  return {std::move(page.lines), y};
}

}  // namespace tansel::exports::layout
