#include <fmt/format.h>

#include <system_error>

#include "core/atomic_file.h"
#include "export/commands.h"
#include "library/file_names.h"

namespace tansel::exports {

Result<ExportedFile> run_export_file(const std::filesystem::path& library_root,
                                     const ExportModel& model, Format format,
                                     const std::optional<std::string>& markdown,
                                     const RevealFile& reveal) {
  if (model.format != kExportModelFormat) {
    return fail(AppError::bad_request(unreadable_format_text(model.format)));
  }
  std::filesystem::path folder = library_root / "Exports";
  std::filesystem::path path =
      folder / (library::safe_file_name(model.title) + "." + std::string(format_extension(format)));
  if (format == Format::Md && !markdown) {
    return fail(AppError::bad_request("the Markdown export needs the Markdown text"));
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(AppError::io(error));

  switch (format) {
    case Format::Pdf: {
      auto book = compile_book(model);
      if (!book) return fail(book.error());
      auto bytes = export_pdf(**book);
      if (!bytes) return fail(bytes.error());
      if (auto written = write_atomic(path, *bytes); !written) return fail(written.error());
      break;
    }
    case Format::Md:
      if (auto written = write_atomic(path, *markdown); !written) return fail(written.error());
      break;
    case Format::Docx:
    case Format::Epub:
      // The archive writers join here with their own issue.
      return fail(AppError::export_failed(
          fmt::format("the {} writer is not part of this build", format_extension(format))));
  }
  if (reveal) reveal(path);
  return ExportedFile{path};
}

}  // namespace tansel::exports
