/*
 * Runs whole exports through run_export_file into temporary folders and judges them by what lands
 * on disk: the returned path, the listing of the Exports folder, the page count or bytes of the
 * file, and the error's kind or text. titled builds a small model around a given title, because
 * the title decides the file name. Where an export is refused or fails, the tests look at the
 * state of the folder as well as the error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "export/commands.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;

ExportModel titled(const std::string& title) {
  // This much prose fills one page after the title page; the page counts below rely on it.
  nlohmann::json model = model_json("manuscript", true, "en", prose(2));
  model["title"] = title;
  return model_from(model);
}

std::vector<std::string> export_names(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root / "Exports")) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted before they meet a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportFile, WritesThePdfIntoExportsAndRevealsIt) {
  TempFolder folder;
  std::filesystem::path root = folder.path() / "Tansel";  // not there yet: made with Exports
  std::vector<std::filesystem::path> revealed;
  auto reveal = [&](const std::filesystem::path& path) { revealed.push_back(path); };
  auto file = run_export_file(root, titled("The Salt Road"), Format::Pdf, "ignored", reveal);
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_EQ(file->path, root / "Exports" / "The Salt Road.pdf");
  // Comparing the whole list shows that reveal ran exactly once, with the returned path.
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{file->path});
  EXPECT_EQ(page_sizes(file->path).size(), 2u);  // the title page and one page of text
  nlohmann::json answer{{"path", file->path.string()}};
  EXPECT_EQ(exported_file_json(*file), answer.dump());
}

TEST(ExportFile, ReplacesAnEarlierExportOfTheSameTitleAndFormat) {
  TempFolder folder;
  auto first = run_export_file(folder.path(), titled("Dust"), Format::Pdf, std::nullopt, {});
  ASSERT_TRUE(first);
  // The same title gives the same file name, while the longer prose runs past two pages, so the
  // page count at the end tells which PDF is on disk.
  nlohmann::json longer = model_json("manuscript", true, "en", prose(40));
  longer["title"] = "Dust";
  ASSERT_TRUE(run_export_file(folder.path(), model_from(longer), Format::Pdf, std::nullopt, {}));
  ASSERT_TRUE(run_export_file(folder.path(), titled("Dust"), Format::Md, "# Dust\r\n", {}));
  EXPECT_EQ(export_names(folder.path()), (std::vector<std::string>{"Dust.md", "Dust.pdf"}));
  EXPECT_GT(page_sizes(first->path).size(), 2u);  // the later, longer export
}

TEST(ExportFile, WritesTheDocumentPackagesBesideEachOtherAndRevealsThem) {
  TempFolder folder;
  std::vector<std::filesystem::path> revealed;
  auto reveal = [&](const std::filesystem::path& path) { revealed.push_back(path); };
  for (Format format :
       {Format::Epub, Format::Docx, Format::Docx}) {  // the third replaces the second
    auto file = run_export_file(folder.path(), titled("Dust"), format, "ignored", reveal);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_EQ(file->path,
              folder.path() / "Exports" / ("Dust." + std::string(format_extension(format))));
    // EPUB and DOCX files are ZIP archives, and these four bytes are the signature that opens a
    // ZIP entry.
    EXPECT_EQ(tansel::testing::read_file(file->path).substr(0, 4), "PK\x03\x04");
  }
  ASSERT_TRUE(run_export_file(folder.path(), titled("Dust"), Format::Md, "# Dust", {}));
  EXPECT_EQ(export_names(folder.path()),
            (std::vector<std::string>{"Dust.docx", "Dust.epub", "Dust.md"}));
  EXPECT_EQ(revealed.size(), 3u);
}

TEST(ExportFile, ReportsAPackageThatCannotTakeItsPlace) {
  TempFolder folder;
  // A directory with something in it holds the target name, so the finished file can't replace it;
  // the inner folder shows that the export didn't delete its way through.
  std::filesystem::create_directories(folder.path() / "Exports" / "Dust.epub" / "kept");
  auto failed = run_export_file(folder.path(), titled("Dust"), Format::Epub, std::nullopt, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Exports" / "Dust.epub" / "kept"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "Exports"),
                          std::filesystem::directory_iterator()),
            1);  // no temporary sibling left behind
}

TEST(ExportFile, NamesTheFileAfterTheSafeTitle) {
  TempFolder folder;
  // Empty and blank titles share one fallback name. CON is a reserved device name on Windows, so
  // it gets a suffix.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Untitled.md"}, {"   ", "Untitled.md"}, {"CON", "CON book.md"}};
  for (auto [title, name] : cases) {
    auto file = run_export_file(folder.path(), titled(title), Format::Md, "text", {});
    ASSERT_TRUE(file) << title;
    EXPECT_EQ(file->path.filename().string(), name) << title;
  }
  auto long_title =
      run_export_file(folder.path(), titled(std::string(200, 'a')), Format::Md, "", {});
  ASSERT_TRUE(long_title);
  EXPECT_LE(long_title->path.stem().string().size(), 80u);
}

TEST(ExportFile, WritesTheMarkdownTextUnchanged) {
  TempFolder folder;
  // CRLF and bare LF endings stand beside non-ASCII signs, so newline translation or re-encoding
  // would change the bytes.
  const std::string text = "# Dust\r\n\r\n*The road* ran white — \u00e9t\u00e9.\n";
  auto file = run_export_file(folder.path(), titled("Dust"), Format::Md, text, {});
  ASSERT_TRUE(file);
  EXPECT_EQ(tansel::testing::read_file(file->path), text);
  // An empty text is still a text and gives a file of zero bytes, whereas std::nullopt is refused
  // for Markdown.
  auto empty = run_export_file(folder.path(), titled("Empty"), Format::Md, "", {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::filesystem::file_size(empty->path), 0u);
}

TEST(ExportFile, AnswersAPathThatIsNotUtf8WithReplacementCharacters) {
  // The lone byte E9 is not valid UTF-8, and nlohmann's dump throws on such input by default; the
  // answer must carry U+FFFD, encoded as EF BF BD, instead.
  EXPECT_EQ(exported_file_json(ExportedFile{"/books/Exports/caf\xe9.pdf"}),
            "{\"path\":\"/books/Exports/caf\xef\xbf\xbd.pdf\"}");
}

TEST(ExportFile, RefusesBeforeCreatingAnything) {
  TempFolder folder;
  ExportModel newer = titled("Dust");
  newer.format = 2;
  auto refused = run_export_file(folder.path(), newer, Format::Pdf, std::nullopt, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "bad request: export model format 2 (this Tansel reads 1)");
  auto no_text = run_export_file(folder.path(), titled("Dust"), Format::Md, std::nullopt, {});
  ASSERT_FALSE(no_text);
  EXPECT_EQ(no_text.error().display(), "bad request: the Markdown export needs the Markdown text");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Exports"));
}

TEST(ExportFile, ReportsAFolderThatCannotBeMade) {
  TempFolder folder;
  // The temporary stream closes at the end of this statement, so a plain file already bears the
  // folder's name when the export starts.
  std::ofstream(folder.path() / "Exports") << "a file where the folder should be";
  auto failed = run_export_file(folder.path(), titled("Dust"), Format::Md, "x", {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AppError::Kind::Io);
}

}  // namespace
}  // namespace tansel::exports
