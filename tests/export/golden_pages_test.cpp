// Page images of a fixed model in both styles against images kept in the fixtures. Set
// TANSEL_UPDATE_GOLDEN=1 to write the images anew after an intended change of the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

Gray read_pgm(const std::filesystem::path& path) {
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

TEST(GoldenPages, MatchTheKeptImagesOfBothStyles) {
  const std::filesystem::path golden = std::filesystem::path(TANSEL_FIXTURES) / "export" / "golden";
  bool update = std::getenv("TANSEL_UPDATE_GOLDEN") != nullptr;
  TempFolder folder;
  for (const char* style : {"manuscript", "book"}) {
    nlohmann::json model = read_fixture("golden_model.json");
    model["settings"]["style"] = style;
    auto pdf = write_pdf_of(model_from(model), folder);
    std::string prefix = (folder.path() / style).string();
    run_tool(
        {"pdftoppm", "-r", "30", "-gray", "-aa", "yes", "-aaVector", "yes", pdf.string(), prefix});
    for (int page = 1; page <= 3; ++page) {
      std::string name = std::string(style) + "-" + std::to_string(page) + ".pgm";
      auto made = folder.path() / name;
      ASSERT_TRUE(std::filesystem::exists(made)) << name;
      if (update) {
        std::filesystem::create_directories(golden);
        std::filesystem::copy_file(made, golden / name,
                                   std::filesystem::copy_options::overwrite_existing);
        continue;
      }
      Gray expected = read_pgm(golden / name);
      Gray actual = read_pgm(made);
      ASSERT_EQ(actual.width, expected.width) << name;
      ASSERT_EQ(actual.height, expected.height) << name;
      // Small differences of anti-aliasing pass; a moved line or a changed face does not.
      std::size_t far = 0;
      double total = 0;
      for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        int difference = std::abs(static_cast<unsigned char>(actual.pixels[i]) -
                                  static_cast<unsigned char>(expected.pixels[i]));
        total += difference;
        far += difference > 96;
      }
      EXPECT_LT(total / static_cast<double>(actual.pixels.size()), 1.5) << name;
      EXPECT_LT(static_cast<double>(far) / static_cast<double>(actual.pixels.size()), 0.002)
          << name;
    }
  }
}

}  // namespace
}  // namespace tansel::exports
