/*
 * Keeps set paragraphs in memory under a key made of the request's content and the measure, so
 * that equal paragraphs are set once and shared. Lookups and insertions hold the mutex, but the
 * setting between them runs outside it, so other callers need not wait. Two callers may therefore
 * set the same paragraph at once; the first one stored wins and both get it. Entries age with each
 * call of `evict`, and a hit makes them young again.
 */
#include "export/layout/paragraph_cache.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "export/layout/lines.h"

namespace tansel::exports::layout {

namespace {

void append_raw(std::string& key, const void* data, std::size_t size) {
  key.append(static_cast<const char*>(data), size);
}
// The object's bytes become the key, so `T` must be a plain value without padding or pointers.
template <class T>
void append_value(std::string& key, T value) {
  append_raw(key, &value, sizeof value);
}
// The length in front keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise give
// the same bytes.
void append_text(std::string& key, const std::string& text) {
  append_value(key, text.size());
  key += text;
}

// Everything that changes the set paragraph, in one string (written over `key`).
void write_cache_key(std::string& key, const ParagraphRequest& paragraph_request, double width) {
  // A new request or style field that affects the setting must be written here too, or paragraphs
  // that differ in it would share an entry.
  key.clear();
  append_value(key, width);
  append_value(key, paragraph_request.indent);
  append_value(key, paragraph_request.leading);
  // Centred, optimal and hyphenated gives 2 * 4 + 0 * 2 + 1 = 9. `Breaking` has one bit here, so a
  // third value would run into the alignment.
  append_value(key, static_cast<int>(paragraph_request.alignment) * 4 +
                        static_cast<int>(paragraph_request.breaking) * 2 +
                        (paragraph_request.hyphenate ? 1 : 0));
  append_text(key, paragraph_request.language);
  for (const Span& span : paragraph_request.spans) {
    const TextStyle& style = span.style;
    // The count marks where the family names end and the size begins; a null list counts as 0.
    append_value(key, style.families ? style.families->size() : 0);
    if (style.families) {
      for (const std::string& family : *style.families) append_text(key, family);
    }
    append_value(key, style.size);
    append_value(key, style.tracking);
    append_value(key, style.colour.red);
    append_value(key, style.colour.green);
    append_value(key, style.colour.blue);
    append_value(key, (style.bold ? 2 : 0) + (style.italic ? 1 : 0));
    append_text(key, span.text);
  }
}

std::string cache_key(const ParagraphRequest& paragraph_request, double width) {
  std::string key;
  write_cache_key(key, paragraph_request, width);
  return key;
}

}  // namespace

ParagraphCache& ParagraphCache::shared() {
  static ParagraphCache cache;
  return cache;
}

std::shared_ptr<const SetParagraph> ParagraphCache::get(const ParagraphRequest& paragraph_request,
                                                        double width) {
  std::string key = cache_key(paragraph_request, width);
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      found->second.age = 0;
      return found->second.paragraph;
    }
  }
  auto paragraph = std::make_shared<const SetParagraph>(set_paragraph(paragraph_request, width));
  std::lock_guard lock(mutex_);
  // If another thread stored the key meanwhile, `try_emplace` leaves that entry alone and its
  // paragraph is returned.
  auto [entry, inserted] = entries_.try_emplace(std::move(key), Entry{paragraph, 0});
  return entry->second.paragraph;
}

// Results stand in the order of `requests`, whose pointers must stay valid throughout the call.
// `threads` includes the calling thread.
std::vector<std::shared_ptr<const SetParagraph>> ParagraphCache::get_all(
    const std::vector<const ParagraphRequest*>& requests, double width, unsigned threads) {
  std::vector<std::shared_ptr<const SetParagraph>> found(requests.size());
  std::vector<std::size_t> missing;
  std::vector<std::string> missing_keys;  // only the new paragraphs' keys are kept
  {
    std::string key;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < requests.size(); ++i) {
      write_cache_key(key, *requests[i], width);
      auto entry = entries_.find(key);
      if (entry == entries_.end()) {
        missing.push_back(i);
        // Copied, since the next request overwrites `key`.
        missing_keys.push_back(key);
      } else {
        entry->second.age = 0;
        found[i] = entry->second.paragraph;
      }
    }
  }
  // Only a layout with many new paragraphs is worth the threads.
  constexpr std::size_t kParagraphsPerThread = 64;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The counter hands out each index once, and `found` is not resized, so the threads write to
    // separate slots and need no lock.
    for (std::size_t m = next++; m < missing.size(); m = next++) {
      found[missing[m]] =
          std::make_shared<const SetParagraph>(set_paragraph(*requests[missing[m]], width));
    }
  };
  std::vector<std::thread> helpers;
  // With 4 threads, 200 missing paragraphs start 3 helpers, 100 start one, and 64 or fewer none.
  for (unsigned t = 1; t < threads && t * kParagraphsPerThread < missing.size(); ++t) {
    helpers.emplace_back(work);
  }
  work();
  // The joins must come before the results are read below: only then is every slot filled.
  for (std::thread& helper : helpers) helper.join();
  std::lock_guard lock(mutex_);
  for (std::size_t m = 0; m < missing.size(); ++m) {
    std::size_t i = missing[m];
    auto [entry, inserted] = entries_.try_emplace(std::move(missing_keys[m]), Entry{found[i], 0});
    // A paragraph requested twice in one call is missing twice and set twice; this makes both
    // results share the stored one.
    found[i] = entry->second.paragraph;
  }
  return found;
}

void ParagraphCache::evict(int max_age) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With a `max_age` of 2, an entry used since the last call goes to age 1 and stays, and the
    // next call drops it unless it was used again. Paragraphs still held by a caller outlive their
    // entry through the shared pointer.
    if (++it->second.age >= max_age) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t ParagraphCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tansel::exports::layout
