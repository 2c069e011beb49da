// Golden page cases: each `<case>.json` in fixtures/export/golden is an export model whose PDF
// pages must match the kept images `<case>-1.pgm`, `<case>-2.pgm`, ... (one per page, no more,
// no fewer) and whose text, as pdftotext extracts it, must equal the kept `<case>.txt`: a lost
// sign (a dialogue dash, a marker) changes a few pixels but never passes the text. A new layout
// case is a new model file. Set TANSEL_UPDATE_GOLDEN=1 to write the images and texts anew after
// an intended change of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

Gray read_pgm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Gray image;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// The page images of a case in page order: `<case>-<n>.pgm` for n = 1, 2, ...
std::vector<fs::path> page_images(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> pages;
  for (int page = 1;; ++page) {
    fs::path image = folder / (name + "-" + std::to_string(page) + ".pgm");
    if (!fs::exists(image)) return pages;
    pages.push_back(image);
  }
}

// Differences of anti-aliasing pass; a moved line, a changed face or a dropped word does not.
void expect_same_image(const fs::path& made, const fs::path& kept) {
  Gray expected = read_pgm(kept);
  Gray actual = read_pgm(made);
  std::string name = kept.filename().string();
  ASSERT_EQ(actual.width, expected.width) << name;
  ASSERT_EQ(actual.height, expected.height) << name;
  std::size_t far = 0;
  double total = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    int difference = std::abs(static_cast<unsigned char>(actual.pixels[i]) -
                              static_cast<unsigned char>(expected.pixels[i]));
    total += difference;
    far += difference > 96;
  }
  EXPECT_LT(total / static_cast<double>(actual.pixels.size()), 0.2) << name;
  EXPECT_LT(static_cast<double>(far) / static_cast<double>(actual.pixels.size()), 0.002) << name;
}

TEST(GoldenPages, EveryCaseMatchesItsKeptPageImages) {
  const fs::path golden = fs::path(TANSEL_FIXTURES) / "export" / "golden";
  const bool update = std::getenv("TANSEL_UPDATE_GOLDEN") != nullptr;
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(golden)) {
    if (entry.path().extension() == ".json") cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  ASSERT_FALSE(cases.empty());
  TempFolder folder;
  for (const fs::path& model_file : cases) {
    const std::string name = model_file.stem().string();
    SCOPED_TRACE(name);
    std::ifstream in(model_file);
    auto pdf = write_pdf_of(model_from(nlohmann::json::parse(in)), folder, name + ".pdf");
    run_tool({"pdftoppm", "-r", "30", "-gray", "-aa", "yes", "-aaVector", "yes", pdf.string(),
              (folder.path() / name).string()});
    std::vector<fs::path> made = page_images(folder.path(), name);
    ASSERT_FALSE(made.empty());
    const std::string text = run_tool({"pdftotext", pdf.string(), "-"});
    const fs::path kept_text = golden / (name + ".txt");
    if (update) {
      std::ofstream(kept_text, std::ios::binary) << text;
      for (const fs::path& old : page_images(golden, name)) fs::remove(old);
      for (const fs::path& image : made) {
        fs::copy_file(image, golden / image.filename(), fs::copy_options::overwrite_existing);
      }
      continue;
    }
    EXPECT_EQ(text, tansel::testing::read_file(kept_text));
    std::vector<fs::path> kept = page_images(golden, name);
    ASSERT_EQ(made.size(), kept.size()) << "pages";
    for (std::size_t page = 0; page < made.size(); ++page)
      expect_same_image(made[page], kept[page]);
  }
}

}  // namespace
}  // namespace tansel::exports
