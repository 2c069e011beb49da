// Reading a novel's DOCX (3 parts, 8 chapters each, 4 scenes a chapter, about 120,000 words, and
// 24 MiB of photographs) with `read_document`, against the plain way to get the same parts out:
// libzip opening the same bytes and reading every .xml and .rels entry whole, with no checks.
// Measured in the same run, best of the rounds for each.
//
//   import_read_bench [rounds]
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "import/sniffing.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"the",    "keeper", "lamp", "counted", "waves", "before", "dawn",
                              "Élodie", "wrote",  "back", "and",     "then",  "some",   "night"};

std::string paragraph(std::mt19937& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    // Takes the engine's output directly, without a distribution, so a seed gives the same words
    // with any standard library. The words go into the XML unescaped and must hold no markup
    // characters.
    text += kWords[random() % std::size(kWords)];
  }
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + ".</w:t></w:r></w:p>";
}

std::string heading(const std::string& style, const std::string& text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text +
         "</w:t></w:r></w:p>";
}

std::string novel_document() {
  std::mt19937 random(7);
  std::string body;
  for (int part = 1; part <= 3; ++part) {
    body += heading("Heading1", "Part " + std::to_string(part));
    for (int chapter = 1; chapter <= 8; ++chapter) {
      body += heading("Heading2", "Chapter " + std::to_string(chapter));
      for (int scene = 1; scene <= 4; ++scene) {
        if (scene > 1) body += "<w:p><w:r><w:t>* * *</w:t></w:r></w:p>";
        // 18 paragraphs of 70 words make 1,260 words a scene, and 3 x 8 x 4 = 96 scenes make
        // 120,960.
        for (int i = 0; i < 18; ++i) body += paragraph(random, 70);
      }
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>" + body +
         "</w:body></w:document>";
}

std::string make_docx() {
  std::mt19937 random(11);
  // The map sorts by name, so "[Content_Types].xml" is written first. It must live until
  // zip_close, which is when libzip reads the entries' data.
  std::map<std::string, std::string> entries = {
      {"[Content_Types].xml",
       "<Types ContentType=\"application/"
       "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"},
      {"_rels/.rels", "<Relationships/>"},
      {"word/_rels/document.xml.rels", "<Relationships/>"},
      {"word/styles.xml", "<w:styles>" + std::string(200'000, ' ') + "</w:styles>"},
      {"word/document.xml", novel_document()},
  };
  for (int i = 1; i <= 12; ++i) {
    // 2 << 20 is 2 MiB, so twelve photos make 24 MiB. Random bytes hardly compress, so the archive
    // stays about that large.
    std::string photo(2 << 20, '\0');
    for (char& byte : photo) byte = static_cast<char>(random());
    entries["word/media/photo" + std::to_string(i) + ".jpeg"] = std::move(photo);
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive releases its hold on the buffer; this extra reference keeps the buffer
  // alive for reading back and is given up by zip_source_free at the end.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    // The final 0 leaves the data with the map, uncopied. Binding the loop variables by reference
    // matters here: a copy would be gone before zip_close reads it.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  if (archive == nullptr || zip_close(archive) != 0) {
    std::fputs("import_read_bench: cannot make the DOCX\n", stderr);
    std::exit(1);
  }
  // The buffer holds the finished archive only after zip_close, so its size is asked for here and
  // not earlier.
  zip_stat_t stat;
  zip_source_stat(buffer, &stat);
  std::string bytes(stat.size, '\0');
  zip_source_open(buffer);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// The plain way: every XML and relationships entry read whole, nothing looked at.
std::size_t plain_unzip(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::size_t total = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The size is the uncompressed one, so a single read can fill the string.
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    total += static_cast<std::size_t>(zip_fread(file, data.data(), data.size()));
    zip_fclose(file);
  }
  // Nothing was changed, so the archive is dropped without writing; this releases the source too,
  // while the bytes stay with the caller.
  zip_discard(archive);
  return total;
}

std::size_t sniffed(const std::string& bytes) {
  const auto document = tansel::imports::read_document(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "Novel.docx");
  // A failed read ends the run, so its time never enters the figures.
  if (!document) {
    std::fprintf(stderr, "import_read_bench: %s\n", document.error().display().c_str());
    std::exit(1);
  }
  std::size_t total = 0;
  // Adding up the sizes uses the result and gives best_seconds a value other than zero to check.
  for (const auto& [name, text] : document->parts) total += text.size();
  return total;
}

// Keeps the fastest round, as other load on the machine can only add time. The work returns the
// bytes it got, and zero ends the program, since a round that read nothing measures nothing.
template <class Work>
double best_seconds(int rounds, Work work) {
  // A start above any real round, replaced by the first one; main sees to it that there is at
  // least one.
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (work() == 0) std::exit(1);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max lifts that and negative values to 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // Built once, outside the timing, so that both ways read the same bytes.
  const std::string docx = make_docx();
  // All plain rounds run before the first read_document round; the two do not take turns.
  const double plain = best_seconds(rounds, [&] { return plain_unzip(docx); });
  const double ours = best_seconds(rounds, [&] { return sniffed(docx); });
  std::printf("DOCX of %.1f MiB, XML parts %.1f MiB\n",
              static_cast<double>(docx.size()) / (1 << 20),
              static_cast<double>(plain_unzip(docx)) / (1 << 20));
  std::printf("plain unzip of the parts: %.2f ms\n", plain * 1e3);
  std::printf("read_document: %.2f ms\n", ours * 1e3);
  // Above 1 means read_document is the slower: 6 ms against 4 ms prints 1.50.
  std::printf("ratio read_document / plain: %.2f\n", ours / plain);
  return 0;
}
