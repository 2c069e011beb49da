/*
 * Keeps one laid-out preview and answers questions about it, all through PreviewState and its
 * mutex. A layout takes a start number, is compiled without the lock, and is then offered to the
 * slot; page requests must quote the id of the preview that is kept. The rest words errors and
 * results for the caller.
 */
#include "export/commands.h"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace tansel::exports {

std::string preview_info_json(const PreviewInfo& info) {
  return fmt::format("{{\"id\":{},\"pages\":{}}}", info.id, info.pages);
}

std::uint64_t start_preview(PreviewState& state) {
  std::lock_guard lock(state.mutex);
  // The first start is 1, above the initial kept_start of 0.
  return ++state.started;
}

Result<std::shared_ptr<const LaidOutBook>> lay_out_preview(const ExportModel& model) {
  return compile_book(model);
}

namespace {

std::uint32_t page_count(const LaidOutBook& book) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  return book.pages.size() > kMax ? kMax : static_cast<std::uint32_t>(book.pages.size());
}

}  // namespace

PreviewInfo keep_preview(PreviewState& state, std::uint64_t start,
                         std::shared_ptr<const LaidOutBook> book) {
  std::shared_ptr<const LaidOutBook> released;  // freed after the lock is let go
  // Locals are destroyed in reverse order, so the lock must be declared after `released`.
  std::lock_guard lock(state.mutex);
  // If layouts 1 and 2 start and 2 is kept first, 1 fails the test against kept_start 2 and is
  // dropped, leaving the counter alone.
  if (state.preview == nullptr || start > state.kept_start) {
    released = std::move(state.preview);
    state.preview = std::move(book);
    state.kept_start = start;
    ++state.counter;
  }
  // `book` must not be null, since whatever is kept is dereferenced here.
  return {state.counter, page_count(*state.preview)};
}

Result<PreviewInfo> export_preview(PreviewState& state, const ExportModel& model) {
  std::uint64_t start = start_preview(state);
  auto book = lay_out_preview(model);
  // A failed layout leaves the kept preview and its id as they were.
  if (!book) return fail(book.error());
  return keep_preview(state, start, std::move(*book));
}

Result<std::string> export_page_svg(PreviewState& state, std::uint64_t id, std::uint32_t index) {
  std::lock_guard lock(state.mutex);
  // An id from a replaced preview is refused, so a caller can't mix pages of two layouts.
  if (state.preview == nullptr || id != state.counter) {
    return fail(AppError::bad_request(fmt::format("preview {} is out of date", id)));
  }
  if (index >= state.preview->pages.size()) {
    return fail(AppError::bad_request(
        fmt::format("no page {} (the book has {})", index, state.preview->pages.size())));
  }
  return export_page_svg_text(*state.preview, index);
}

AppError layout_stopped(std::string_view what) {
  return AppError::export_failed(fmt::format("the layout stopped: {}", what));
}

AppError export_stopped(std::string_view what) {
  return AppError::export_failed(fmt::format("the export stopped: {}", what));
}

std::string exported_file_json(const ExportedFile& file) {
  // A path is bytes; what is not UTF-8 in it becomes U+FFFD.
  return nlohmann::json{{"path", file.path.string()}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tansel::exports
