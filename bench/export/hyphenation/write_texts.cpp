// The first half of the hyphenation benchmark: writes each bench text's book.json and the PDF
// Tansel makes of it into a folder, for the peer typesetter and the counter that follow
// (bench/export/hyphenation/run).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "export/typeset.h"
#include "hyphenation/novels.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [WORDS]\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder = argv[1];
  int words = argc > 2 ? std::stoi(argv[2]) : 50000;
  std::filesystem::create_directories(folder);
  auto texts = tansel::bench::bench_texts(words);
  if (texts.empty()) return 1;
  for (const auto& text : texts) {
    std::string stem = text.name + "-" + text.language;
    auto book = tansel::exports::compile_book(text.model);
    auto pdf = book ? tansel::exports::export_pdf(**book) : tl::unexpected(book.error());
    if (!pdf) {
      std::fprintf(stderr, "%s: %s\n", stem.c_str(), pdf.error().display().c_str());
      return 1;
    }
    if (!write_file(folder / (stem + ".json"), tansel::exports::write_book_json(text.model)) ||
        !write_file(folder / (stem + ".tansel.pdf"), *pdf)) {
      std::fprintf(stderr, "%s: cannot write into %s\n", stem.c_str(), folder.c_str());
      return 1;
    }
  }
  return 0;
}
