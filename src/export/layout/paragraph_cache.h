// Set paragraphs kept between layouts, so that a new layout of a lightly changed book re-sets
// only the paragraphs that changed.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/layout/paragraph.h"

namespace tansel::exports::layout {

class ParagraphCache {
 public:
  // The one cache of the process, shared by every layout.
  static ParagraphCache& shared();

  // The paragraph set at `width`, from the cache or set now (outside the lock, so layouts on
  // several threads set their paragraphs at once). A hit makes the entry young again.
  std::shared_ptr<const SetParagraph> get(const ParagraphRequest& paragraph_request, double width);

  // The paragraphs in order, those the cache lacks set on up to `threads` threads at once.
  std::vector<std::shared_ptr<const SetParagraph>> get_all(
      const std::vector<const ParagraphRequest*>& requests, double width, unsigned threads);

  // Ages every entry by one and drops those that reach `max_age`: the paragraphs that none of
  // the last `max_age` layouts used. Layouts still holding one keep it alive.
  void evict(int max_age);

  std::size_t size() const;

 private:
  struct Entry {
    std::shared_ptr<const SetParagraph> paragraph;
    int age = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tansel::exports::layout
