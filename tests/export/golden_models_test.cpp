// The export models that the front end's builder produces for its fixture novel (written and
// checked by ui/tests/export/build.test.ts) read with this reader, field for field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/test_folder.h"
#include "export/export_model.h"

namespace tansel::exports {
namespace {

using nlohmann::json;

std::vector<std::filesystem::path> golden_models() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TANSEL_FIXTURES) + "/export/models")) {
    if (entry.path().extension() == ".json") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Written back as book.json, a model that was read whole gives the front end's record again,
// with only the two normalisations of book.json applied: nothing dropped, nothing skipped.
TEST(GoldenExportModels, EveryModelReadsWithEveryField) {
  const auto paths = golden_models();
  ASSERT_GE(paths.size(), 3u);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const json sent = json::parse(testing::read_file(path));
    const auto model = read_export_model(sent);
    ASSERT_TRUE(model.has_value()) << model.error();
    EXPECT_EQ(model->format, kExportModelFormat);
    json expected = sent;
    expected["author"] = trim_unicode_space(sent.at("author").get<std::string>());
    expected["language"] = primary_language(sent.at("language").get<std::string>());
    EXPECT_EQ(json::parse(write_book_json(*model)), expected);
  }
}

}  // namespace
}  // namespace tansel::exports
