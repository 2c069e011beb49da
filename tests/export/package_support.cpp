/*
 * Provides both ends of a package test: the models to write, gathered from two fixture folders and
 * two generated novels, and the records of a finished archive read back entry by entry. A damaged
 * archive is reported as a test failure, and the caller then gets an empty or shorter list.
 */
#include "package_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "novel.h"
#include "pdf_support.h"

namespace tansel::exports::testing {

std::vector<ZipRecord> read_zip(const std::filesystem::path& path) {
  int error = 0;
  // ZIP_CHECKCONS makes libzip refuse an archive whose central directory and local headers
  // disagree. The deleter discards, since nothing is ever written back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error), zip_discard);
  if (archive == nullptr) {
    ADD_FAILURE() << path << " does not open as a ZIP archive (libzip error " << error << ")";
    return {};
  }
  std::vector<ZipRecord> records;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
    // The string is made at its uncompressed size first, because zip_fread fills it in place.
    ZipRecord record{stat.name, stat.comp_method == ZIP_CM_STORE, std::string(stat.size, '\0')};
    zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(file, nullptr) << stat.name;
    if (file == nullptr) continue;
    EXPECT_EQ(zip_fread(file, record.data.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<NamedModel> package_models() {
  std::vector<NamedModel> models;
  for (const char* folder : {"packages", "models"}) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TANSEL_FIXTURES) + "/export/" + folder)) {
      if (entry.path().extension() == ".json") paths.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting gives the same sequence of models on each
    // run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      models.push_back({path.stem().string(), model_from(read_fixture(std::string(folder) + "/" +
                                                                      path.filename().string()))});
    }
  }
  models.push_back({"novel-en", novel("en", 6000)});
  models.push_back({"novel-fr", novel("fr", 6000)});
  return models;
}

}  // namespace tansel::exports::testing
