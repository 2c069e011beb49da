// Test support: temporary folders, export models from JSON, outside programs, and poppler's
// tools on real PDFs.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "export/export_model.h"

namespace tansel::exports::testing {

using TempFolder = tansel::testing::TestFolder;

struct ProgramRun {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string output;
};
// Runs a program with an argument list and answers its standard output, with its standard error
// mixed in when `with_errors`. Safe to call from several threads at once.
ProgramRun run_program(const std::vector<std::string>& arguments, bool with_errors);

// Runs a program with an argument list and answers its standard output; fails the test when
// it exits with another status than 0.
std::string run_tool(const std::vector<std::string>& arguments);

nlohmann::json read_fixture(const std::string& name);

// A small model: style, title page and language as given, the content as JSON blocks.
nlohmann::json model_json(const std::string& style, bool title_page, const std::string& language,
                          nlohmann::json content);
ExportModel model_from(const nlohmann::json& json);

// `count` body paragraphs of ordinary English (or French) prose, each a few lines long.
nlohmann::json prose(int count, const std::string& language = "en");

// Lays the model out and writes its PDF into the folder; answers the file's path.
std::filesystem::path write_pdf_of(const ExportModel& model, const TempFolder& folder,
                                   const std::string& name = "book.pdf");

// The text of each page, as pdftotext extracts it in reading order (`layout`: line by line as
// set, hyphens at line ends kept).
std::vector<std::string> page_texts(const std::filesystem::path& pdf, bool layout = false);

// Every line of the pages as pdftotext extracts them, trimmed of spaces, no-break spaces and
// narrow no-break spaces; blank lines left out.
std::vector<std::string> trimmed_lines(const std::filesystem::path& pdf);

struct PdfPageSize {
  double width, height;
};
std::vector<PdfPageSize> page_sizes(const std::filesystem::path& pdf);

// The lines of `pdffonts` after its header.
std::vector<std::string> font_lines(const std::filesystem::path& pdf);

}  // namespace tansel::exports::testing
