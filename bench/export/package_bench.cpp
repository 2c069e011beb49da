// The EPUB and DOCX exports of a 100,000-word novel (parts, chapters, scenes), each against
// writing the same entries' bytes into a ZIP file with libzip alone, in the same run: the
// export's whole job (the writer, the archive, the atomic replacement) over the bare archive.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "export/commands.h"
#include "export/docx/docx_writer.h"
#include "export/epub/epub_writer.h"
#include "export/novel.h"

namespace {

using namespace tansel::exports;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 100000;
constexpr int kRounds = 11;

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "package_bench: %s failed\n", what);
    std::exit(1);
  }
}

double seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The baseline: the finished entries written with libzip, deflated at the archive writer's
// level, and the file flushed to disk as the export does.
void zip_alone(const std::filesystem::path& path, const Package& package) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  must(archive != nullptr, "opening the baseline archive");
  for (const PackageEntry& entry : package) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    must(index >= 0, "adding a baseline entry");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, entry.stored ? 0 : 6);
  }
  must(zip_close(archive) == 0, "closing the baseline archive");
  const int file = ::open(path.c_str(), O_RDONLY);
  must(file >= 0 && ::fsync(file) == 0, "flushing the baseline archive");
  ::close(file);
}

void measure(const char* what, Format format, const ExportModel& model,
             const std::filesystem::path& folder) {
  const Package package = format == Format::Epub ? write_epub(model) : write_docx(model);
  std::size_t bytes = 0;
  for (const PackageEntry& entry : package) bytes += entry.data.size();
  // Rounds of the two alternate, so that a busy machine slows both alike.
  std::vector<double> baseline_times, export_times;
  for (int round = 0; round < kRounds; ++round) {
    baseline_times.push_back(seconds([&] { zip_alone(folder / "baseline.zip", package); }));
    export_times.push_back(seconds(
        [&] { must(run_export_file(folder, model, format, std::nullopt, {}).has_value(), what); }));
  }
  const double baseline = median(baseline_times);
  const double exported = median(export_times);
  std::printf("  %-26s %zu entries, %.1f MB of text\n", what, package.size(),
              static_cast<double>(bytes) / 1e6);
  std::printf("    libzip alone (baseline)  %8.1f ms\n", baseline * 1e3);
  std::printf("    the export               %8.1f ms  %5.2fx the baseline\n", exported * 1e3,
              exported / baseline);
}

}  // namespace

int main() {
  const tansel::testing::TestFolder folder;
  ExportModel book = testing::novel("en", kWords);
  ExportModel manuscript = book;
  manuscript.settings.style = Style::Manuscript;
  std::printf("package_bench: a novel of %d words, %zu blocks\n", kWords, book.content.size());
  measure("EPUB", Format::Epub, book, folder.path());
  measure("DOCX, book look", Format::Docx, book, folder.path());
  measure("DOCX, manuscript look", Format::Docx, manuscript, folder.path());
  return 0;
}
