/*
 * Writes one export of a book into the library's Exports folder and returns its path.
 * run_export_file checks the request before it touches the disk, then makes the content in memory
 * and hands it to an atomic write, directly for PDF and Markdown and through write_package for the
 * two zip-based formats. The first error ends the run and is passed on, and the reveal callback
 * runs only after a successful write.
 */
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "core/atomic_file.h"
#include "export/commands.h"
#include "export/docx/docx_writer.h"
#include "export/epub/epub_writer.h"
#include "library/book_archive.h"
#include "library/file_names.h"

namespace tansel::exports {
namespace {

// The writer's entries in its order, with no old file to carry over.
Result<void> write_package(const std::filesystem::path& path, const Package& package) {
  std::vector<library::ArchiveEntry> entries;
  entries.reserve(package.size());
  for (const PackageEntry& entry : package) {
    // A view of the package's bytes, not a copy, so the package has to stay alive and unchanged
    // until the archive is written.
    const std::span<const std::uint8_t> data(
        reinterpret_cast<const std::uint8_t*>(entry.data.data()), entry.data.size());
    entries.push_back({entry.name, data, entry.stored});
  }
  return library::write_archive_atomic(path, entries, std::nullopt);
}

}  // namespace

Result<ExportedFile> run_export_file(const std::filesystem::path& library_root,
                                     const ExportModel& model, Format format,
                                     const std::optional<std::string>& markdown,
                                     const RevealFile& reveal) {
  if (model.format != kExportModelFormat) {
    return fail(AppError::bad_request(unreadable_format_text(model.format)));
  }
  std::filesystem::path folder = library_root / "Exports";
  // Title and format alone decide the name, so a second export with both the same goes to the same
  // path.
  std::filesystem::path path =
      folder / (library::safe_file_name(model.title) + "." + std::string(format_extension(format)));
  if (format == Format::Md && !markdown) {
    return fail(AppError::bad_request("the Markdown export needs the Markdown text"));
  }
  // A folder that already exists is no error here. The checks above come first so that a refused
  // request creates no folder.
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
    case Format::Epub: {
      const Package package = format == Format::Docx ? write_docx(model) : write_epub(model);
      if (auto written = write_package(path, package); !written) return fail(written.error());
      break;
    }
  }
  if (reveal) reveal(path);
  return ExportedFile{path};
}

}  // namespace tansel::exports
