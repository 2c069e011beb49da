/*
 * Turns small JSON models into PDF files and reads those files back through poppler's command-line
 * tools. Programs are started by fork and exec with their output caught in a pipe; run_tool adds a
 * check on the exit status, and the page, size and font readers parse the text it returns. Failed
 * checks are recorded without stopping the test, so callers see the failure and whatever output
 * there was.
 */
#include "pdf_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "export/typeset.h"

namespace tansel::exports::testing {

ProgramRun run_program(const std::vector<std::string>& arguments, bool with_errors) {
  // Built before the fork: the child of a process with threads may only exec.
  std::vector<char*> argv;
  // These pointers lead into the caller's strings, which stay alive until the exec. The cast only
  // meets the signature of execvp, which leaves the text unchanged.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    if (with_errors) dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execvp(argv[0], argv.data());
    // Reached only when the exec failed. _exit skips the exit handlers and the stdio buffers
    // copied from the parent, which would otherwise be run or printed twice; 127 is the shell's
    // status for a command not found.
    _exit(127);
  }
  // The parent has to give up its own write end, or read would never see the end of the output and
  // the loop below would hang.
  close(pipe_ends[1]);
  ProgramRun run;
  char buffer[65536];
  // The pipe is drained before waitpid: a child with more output than the pipe holds blocks until
  // someone reads, so waiting first would deadlock.
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string run_tool(const std::vector<std::string>& arguments) {
  ProgramRun run = run_program(arguments, false);
  EXPECT_EQ(run.status, 0) << arguments[0] << " failed";
  return run.output;
}

nlohmann::json read_fixture(const std::string& name) {
  std::ifstream in(std::string(TANSEL_FIXTURES) + "/export/" + name);
  return nlohmann::json::parse(in);
}

// Tests compare against the fixed title and author, so changing them here breaks expected heads
// and title pages. The surname stays empty, yet the manuscript head is expected to read "Marsh".
nlohmann::json model_json(const std::string& style, bool title_page, const std::string& language,
                          nlohmann::json content) {
  return {{"format", 1},
          {"title", "The Salt Road"},
          {"author", "Ada Marsh"},
          {"surname", ""},
          {"language", language},
          {"words", 1234},
          {"settings",
           {{"style", style},
            {"titlePage", title_page},
            {"pageSize", "a4"},
            {"face", "serif"},
            {"paragraphs", "english"},
            {"spacing", "normal"}}},
          {"content", std::move(content)}};
}

ExportModel model_from(const nlohmann::json& json) {
  auto model = read_export_model(json);
  // The message is evaluated only when the check fails, so error() is not asked of a good result.
  // A refused model is replaced by a default one.
  EXPECT_TRUE(model) << model.error();
  return model.value_or(ExportModel{});
}

nlohmann::json prose(int count, const std::string& language) {
  static const char* english[] = {
      "The caravan left the salt pans before dawn, when the ground was still hard and the "
      "camels walked without complaint; by noon the light had turned the whole plain into a "
      "single glittering sheet that hurt the eyes.",
      "Nobody spoke of the well at Tamrit. They had all heard that it was dry, and the old "
      "drivers, who remembered the year of the locusts, kept their counsel and their water "
      "skins close.",
      "In the evening the wind rose out of the east, unexpectedly, carrying the smell of rain "
      "from somewhere far beyond the mountains, and the children ran between the tents "
      "shouting that the weather was changing at last.",
  };
  static const char* french[] = {
      "La caravane quitta les salines avant l'aube, quand le sol était encore dur et que les "
      "chameaux marchaient sans se plaindre ; à midi la lumière avait changé toute la plaine "
      "en une seule nappe étincelante qui blessait les yeux.",
      "Personne ne parlait du puits de Tamrit. Tous avaient entendu dire qu'il était à sec, "
      "et les vieux chameliers, qui se souvenaient de l'année des sauterelles, gardaient leurs "
      "pensées et leurs outres pour eux.",
      "Le soir, le vent se leva de l'est, inopinément, apportant l'odeur de la pluie depuis "
      "quelque contrée lointaine au-delà des montagnes, et les enfants coururent entre les "
      "tentes en criant que le temps changeait enfin.",
  };
  nlohmann::json blocks = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    // The three texts repeat in turn, so prose(4) ends with the first one again. Only the exact
    // tag "fr" selects French; "fr-CA" would give English.
    const char* text = language == "fr" ? french[i % 3] : english[i % 3];
    blocks.push_back({{"type", "paragraph"}, {"runs", {{{"text", text}}}}});
  }
  return blocks;
}

std::filesystem::path write_pdf_of(const ExportModel& model, const TempFolder& folder,
                                   const std::string& name) {
  auto book = compile_book(model);
  EXPECT_TRUE(book) << book.error().display();
  auto bytes = export_pdf(**book);
  EXPECT_TRUE(bytes);
  std::filesystem::path path = folder.path() / name;
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // tool opens it. An earlier file of the same name is overwritten.
  std::ofstream(path, std::ios::binary) << *bytes;
  return path;
}

std::vector<std::string> page_texts(const std::filesystem::path& pdf, bool layout) {
  std::vector<std::string> arguments{"pdftotext", "-enc", "UTF-8", pdf.string(), "-"};
  if (layout) arguments.insert(arguments.begin() + 1, "-layout");
  std::string text = run_tool(arguments);
  std::vector<std::string> pages;
  std::size_t start = 0;
  // pdftotext ends each page with a form feed, so a blank page still yields an empty string and
  // pages[i] stays page i + 1.
  for (std::size_t feed = text.find('\f'); feed != std::string::npos;
       feed = text.find('\f', start)) {
    pages.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return pages;
}

std::vector<std::string> trimmed_lines(const std::filesystem::path& pdf) {
  // The no-break spaces are alternatives, not members of a bracket, because in UTF-8 they take
  // several bytes and a bracket would match single ones.
  const std::regex edges("^(\\s|\u00A0|\u202F)+|(\\s|\u00A0|\u202F)+$");
  std::vector<std::string> lines;
  for (const std::string& page : page_texts(pdf)) {
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
      line = std::regex_replace(line, edges, "");
      if (!line.empty()) lines.push_back(line);
    }
  }
  return lines;
}

std::vector<PdfPageSize> page_sizes(const std::filesystem::path& pdf) {
  // Given a page range, pdfinfo prints a size line for each page; the large last page stands for
  // the end of the document.
  std::istringstream info(run_tool({"pdfinfo", "-f", "1", "-l", "100000", pdf.string()}));
  std::vector<PdfPageSize> sizes;
  for (std::string line; std::getline(info, line);) {
    PdfPageSize size{};
    int page = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &size.width, &size.height) ==
        3) {
      sizes.push_back(size);
    }
  }
  return sizes;
}

std::vector<std::string> font_lines(const std::filesystem::path& pdf) {
  std::istringstream fonts(run_tool({"pdffonts", pdf.string()}));
  std::vector<std::string> lines;
  int index = 0;
  for (std::string line; std::getline(fonts, line); ++index) {
    // The first two lines are the column titles and the rule of dashes under them.
    if (index >= 2 && !line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace tansel::exports::testing
