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
template <class T>
void append_value(std::string& key, T value) {
  append_raw(key, &value, sizeof value);
}
void append_text(std::string& key, const std::string& text) {
  append_value(key, text.size());
  key += text;
}

// Everything that changes the set paragraph, in one string.
std::string cache_key(const ParagraphSpec& spec, double width) {
  std::string key;
  append_value(key, width);
  append_value(key, spec.indent);
  append_value(key, spec.leading);
  append_value(key, static_cast<int>(spec.alignment) * 4 + static_cast<int>(spec.breaking) * 2 +
                        (spec.hyphenate ? 1 : 0));
  append_text(key, spec.language);
  for (const Span& span : spec.spans) {
    const TextStyle& style = span.style;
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
  return key;
}

}  // namespace

ParagraphCache& ParagraphCache::shared() {
  static ParagraphCache cache;
  return cache;
}

std::shared_ptr<const SetParagraph> ParagraphCache::get(const ParagraphSpec& spec, double width) {
  std::string key = cache_key(spec, width);
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      found->second.age = 0;
      return found->second.paragraph;
    }
  }
  auto paragraph = std::make_shared<const SetParagraph>(set_paragraph(spec, width));
  std::lock_guard lock(mutex_);
  auto [entry, inserted] = entries_.try_emplace(std::move(key), Entry{paragraph, 0});
  return entry->second.paragraph;
}

void ParagraphCache::prefetch(const std::vector<const ParagraphSpec*>& specs, double width,
                              unsigned threads) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < specs.size(); i = next++) get(*specs[i], width);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t * 64 < specs.size(); ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

void ParagraphCache::evict(int max_age) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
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
