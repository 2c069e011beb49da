// The export commands: the layout and the file writing run on the blocking pool; the task only
// waits for them, and the shared states are held just long enough to swap or copy.
#include <fmt/format.h>

#include <mutex>

#include "app/dispatcher.h"
#include "export/commands.h"
#include "library/library_index.h"
#include "platform/file_manager.h"

namespace tansel::app {

namespace {

namespace ex = exports;

// The model argument, read strictly; a model that does not read is refused like any other
// argument of the wrong shape.
ex::ExportModel model_argument(const CommandCall& call) {
  auto model = ex::read_export_model(call.value("model"));
  if (!model) {
    throw ArgumentError{
        fmt::format("invalid arguments of {}: model: {}", call.name(), model.error())};
  }
  return std::move(*model);
}

ex::Format format_argument(const CommandCall& call) {
  auto format = ex::read_format(call.value("format"));
  if (!format) {
    throw ArgumentError{
        fmt::format("invalid arguments of {}: format: {}", call.name(), format.error())};
  }
  return *format;
}

core::asio::awaitable<void> export_preview(CommandCall& call) {
  const ex::ExportModel model = model_argument(call);
  auto& state = call.state<ex::PreviewState>();
  const std::uint64_t start = ex::start_preview(state);
  auto book = co_await core::run_blocking(
      call.runtime(), [&model] { return ex::lay_out_preview(model); },
      [](std::string what) { return ex::layout_stopped(what); });
  if (!book) co_return call.fail(book.error());
  call.answer_json_text(ex::preview_info_json(ex::keep_preview(state, start, std::move(*book))));
}

core::asio::awaitable<void> export_file(CommandCall& call) {
  const ex::ExportModel model = model_argument(call);
  const ex::Format format = format_argument(call);
  const std::optional<std::string> markdown = call.optional_text("markdown");
  auto& library = call.state<library::LibraryState>();
  std::filesystem::path root;
  {
    const std::lock_guard lock(library.lock);
    root = library.library.root;
  }
  auto written = co_await core::run_blocking(
      call.runtime(),
      [&] {
        return ex::run_export_file(root, model, format, markdown, platform::reveal_in_file_manager);
      },
      [](std::string what) { return ex::export_stopped(what); });
  if (!written) co_return call.fail(written.error());
  call.answer_json_text(ex::exported_file_json(*written));
}

}  // namespace

void add_export_commands(CommandTable& table) {
  table["export_preview"] = export_preview;
  table["export_file"] = export_file;
  table["export_page_svg"] = in_task([](CommandCall& call) {
    const std::uint64_t id = call.u64("id");
    const std::uint32_t index = call.u32("index");
    auto svg = ex::export_page_svg(call.state<ex::PreviewState>(), id, index);
    if (!svg) return call.fail(svg.error());
    call.answer_json(*svg);
  });
}

}  // namespace tansel::app
