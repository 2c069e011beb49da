// EPUB files written by the export, checked as readers see them: epubcheck on every fixture
// model, the archive's first entry as the container format requires, and the entries read back.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "export/commands.h"
#include "export/epub/epub_writer.h"
#include "package_support.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;

// Runs the whole export to disk, not just the writer. A failed export is recorded as a test
// failure and gives back an empty path; the error is read only in that case, since the message is
// built only when the expectation fails.
std::filesystem::path export_epub(const std::filesystem::path& root, const ExportModel& model) {
  auto file = run_export_file(root, model, Format::Epub, std::nullopt, {});
  EXPECT_TRUE(file) << file.error().display();
  return file ? file->path : std::filesystem::path();
}

// ZIP headers put the low byte first. The casts to unsigned char keep a byte of 0x80 or more from
// being sign extended and spoiling the other half.
std::uint16_t little_endian_16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(EpubPackage, EveryModelPassesEpubcheckWithoutAWarning) {
  TempFolder folder;
  const std::vector<NamedModel> models = package_models();
  std::vector<std::future<ProgramRun>> checks;
  for (const NamedModel& named : models) {
    // The export finishes before its check is started, so epubcheck never sees a half written
    // file.
    const std::filesystem::path path = export_epub(folder.path() / named.name, named.model);
    // The path is captured by value because the loop variable is gone before the check ends. The
    // async policy starts the checks at once, side by side, instead of one by one at get().
    checks.push_back(std::async(std::launch::async, [path] {
      // Debian's launcher needs the kernel to run jar files; the jar itself runs anywhere. A
      // short run starts faster with the quick compiler and one collector thread.
      return run_program(
          {"java", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-jar",
           "/usr/share/java/epubcheck.jar", "--failonwarnings", "--locale", "en", path.string()},
          true);
    }));
  }
  // Futures were added in the order of the models, so one index serves both. The folder is
  // declared before them and so outlives the checks.
  for (std::size_t i = 0; i < models.size(); ++i) {
    const ProgramRun run = checks[i].get();
    EXPECT_EQ(run.status, 0) << models[i].name << ":\n" << run.output;
    EXPECT_NE(run.output.find("No errors or warnings detected."), std::string::npos)
        << models[i].name << ":\n"
        << run.output;
  }
}

TEST(EpubPackage, BeginsWithTheTypeEntryStoredWithoutExtraFieldOrDescriptor) {
  TempFolder folder;
  const std::filesystem::path path = export_epub(folder.path(), package_models().front().model);
  const std::string bytes = tansel::testing::read_file(path);
  // 58 is the 30 byte local header, the 8 byte name and the 20 byte type; the reads below need
  // that many.
  ASSERT_GT(bytes.size(), 58u);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(little_endian_16(bytes, 6) & 0x0008, 0) << "a data descriptor follows the data";
  EXPECT_EQ(little_endian_16(bytes, 8), 0) << "not stored";
  EXPECT_EQ(little_endian_16(bytes, 26), 8);
  EXPECT_EQ(little_endian_16(bytes, 28), 0) << "an extra field";
  // With no extra field the data follows the name directly, so the type can be found at the fixed
  // offset 38.
  EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");

  const std::string info = run_tool({"zipinfo", "-v", path.string(), "mimetype"});
  for (const char* line : {"compression method:                             none (stored)",
                           "extended local header:                          no",
                           "length of extra field:                          0 bytes"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  }
}

TEST(EpubPackage, HoldsTheWritersEntriesInItsOrderDeflatedButTheType) {
  TempFolder folder;
  for (const NamedModel& named : package_models()) {
    SCOPED_TRACE(named.name);
    const std::vector<ZipRecord> records = read_zip(export_epub(folder.path(), named.model));
    // The time is a dummy: it shows up only in content.opf, whose data is skipped below.
    const Package written = write_epub(named.model, "0000-00-00T00:00:00Z");
    ASSERT_EQ(records.size(), written.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].name, written[i].name);
      EXPECT_EQ(records[i].stored, written[i].stored) << records[i].name;
      if (records[i].name == "OEBPS/content.opf") continue;  // stamped at the export
      EXPECT_EQ(records[i].data, written[i].data) << records[i].name;
    }
  }
}

}  // namespace
}  // namespace tansel::exports
