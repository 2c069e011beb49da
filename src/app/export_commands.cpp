// The export command bodies: the layout and the file writing run on the blocking pool (the task
// only waits for them), the small clean copy in its own task; the shared states are held just long
// enough to swap or copy.
#include "app/commands/export_commands.h"

#include <mutex>

#include "export/clean_copy.h"
#include "library/framings.h"
#include "platform/file_manager.h"

namespace tansel::app {

namespace ex = exports;

// The model lives in the coroutine's frame, so the job's reference to it stays valid while the
// task is suspended.
core::asio::awaitable<Result<ex::PreviewInfo>> ExportCommands::export_preview(
    CommandCall& call, ex::ExportModel model, ex::PreviewState& preview) {
  // The number is taken before the wait, because another preview may start while this layout runs;
  // keep_preview receives it together with the finished book.
  const std::uint64_t start = ex::start_preview(preview);
  auto book = co_await core::run_blocking(
      call.runtime(), [&model] { return ex::lay_out_preview(model); },
      [](std::string what) { return ex::layout_stopped(what); });
  if (!book) co_return fail(book.error());
  co_return ex::keep_preview(preview, start, std::move(*book));
}

Result<std::string> ExportCommands::export_page_svg(CommandCall&, std::uint64_t id,
                                                    std::uint32_t index,
                                                    ex::PreviewState& preview) {
  return ex::export_page_svg(preview, id, index);
}

core::asio::awaitable<Result<ex::ExportedFile>> ExportCommands::export_file(
    CommandCall& call, ex::ExportModel model, ex::Format format,
    std::optional<std::string> markdown, library::LibraryState& library_state) {
  std::filesystem::path root;
  {
    // The scope ends before the co_await: a std::mutex must be released by the thread that took
    // it, and the task may resume on another worker. Holding it would also block other users of
    // the library for the whole export.
    const std::lock_guard lock(library_state.lock);
    // This is a copy, so the job never reads the library's root without the lock.
    root = library_state.library.root;
  }
  co_return co_await core::run_blocking(
      call.runtime(),
      [&] {
        return ex::run_export_file(root, model, format, markdown, platform::reveal_in_file_manager);
      },
      [](std::string what) { return ex::export_stopped(what); });
}

Result<ex::ExportedFile> ExportCommands::export_net(CommandCall&,
                                                    std::span<const std::uint8_t> body,
                                                    library::LibraryState& library_state) {
  // A body that cannot be parsed returns here, before the lock is taken or a file is written.
  auto message = library::parse_manifest_message(body);
  if (!message) return fail(message.error());
  std::filesystem::path root;
  {
    const std::lock_guard lock(library_state.lock);
    root = library_state.library.root;
  }
  auto path = ex::export_book_copy(root, message->manifest, message->snapshot);
  if (!path) return fail(path.error());
  // Reached only when the copy was written; the answer is its path, and no result of the reveal is
  // looked at.
  platform::reveal_in_file_manager(*path);
  return ex::ExportedFile{*path};
}

}  // namespace tansel::app
