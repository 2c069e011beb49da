// The export commands' work as plain functions: the paged preview and its slot, the page
// images, and the file export. The dispatcher reads the arguments, runs the blocking parts on
// the blocking pool and holds the shared states by reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_error.h"
#include "export/export_model.h"
#include "export/typeset.h"

namespace tansel::exports {

// The last laid-out preview, registered at start-up with none and the counter 0.
struct PreviewState {
  std::mutex mutex;
  std::shared_ptr<const LaidOutBook> preview;
  std::uint64_t counter = 0;  // the id of `preview` while there is one
  // Layouts are numbered when they start; only a layout that started after the kept one may
  // replace it, so an older layout that finishes last never hides the newer preview.
  std::uint64_t started = 0;
  std::uint64_t kept_start = 0;
};

struct PreviewInfo {
  std::uint64_t id = 0;
  std::uint32_t pages = 0;  // 4294967295 for more
};

// {"id":…,"pages":…}
std::string preview_info_json(const PreviewInfo& info);

// The three steps of export_preview: number the layout (in the command's task, under the
// lock), lay it out (on the blocking pool, no lock), keep it (under the lock). When a newer
// layout was kept meanwhile, the answer names the kept one.
std::uint64_t start_preview(PreviewState& state);
Result<std::shared_ptr<const LaidOutBook>> lay_out_preview(const ExportModel& model);
PreviewInfo keep_preview(PreviewState& state, std::uint64_t start,
                         std::shared_ptr<const LaidOutBook> book);

// The three steps in a row, for callers that are already off the command tasks.
Result<PreviewInfo> export_preview(PreviewState& state, const ExportModel& model);

// The SVG text of one page of the kept preview, drawn under the lock.
Result<std::string> export_page_svg(PreviewState& state, std::uint64_t id, std::uint32_t index);

// The errors of a blocking job that itself failed (ended by an exception or cancelled).
AppError layout_stopped(std::string_view what);
AppError export_stopped(std::string_view what);

struct ExportedFile {
  std::filesystem::path path;
};
// {"path":"…"}
std::string exported_file_json(const ExportedFile& file);

// Shows the written file in the file manager; supplied by the platform layer.
using RevealFile = std::function<void(const std::filesystem::path&)>;

// The whole job of export_file: checks the model format, writes `Exports/<safe file
// name>.<extension>` below the library root atomically (replacing an earlier export), then
// reveals it. Runs on the blocking pool.
Result<ExportedFile> run_export_file(const std::filesystem::path& library_root,
                                     const ExportModel& model, Format format,
                                     const std::optional<std::string>& markdown,
                                     const RevealFile& reveal);

}  // namespace tansel::exports
