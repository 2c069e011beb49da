// Any bytes as a trash record file: the scan either passes over it or lists a record with a
// safe id, whose written form reads back as the same record; a record never restores a book
// by itself (the book file beside it must be a regular file).
#include <filesystem>

#include "core/ids.h"
#include "fuzz_support.h"
#include "trash/records.h"

namespace {

using namespace tansel;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = scratch_folder() / "trash";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  put(folder / "planted.json", data, size);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = trash::parse_record(text);
  const auto read = trash::read_record_at(folder / "planted.json");
  expect(parsed.has_value() == read.has_value(), "the file and its text read differently");
  if (parsed) {
    if (const auto written = trash::write_record(*parsed)) {
      const auto back = trash::parse_record(*written);
      expect(back && back->id == parsed->id && back->title == parsed->title &&
                 back->trashed_at == parsed->trashed_at && back->manifest == parsed->manifest,
             "a written record reads back otherwise");
    }
  }
  // No book beside the record: nothing is listed.
  expect(trash::scan_trash(folder).empty(), "a record without its book is listed");
  if (parsed && is_safe_id(parsed->id)) {
    put(trash::book_file_in(folder, parsed->id), data, 0);
    for (const auto& record : trash::scan_trash(folder)) {
      expect(is_safe_id(record.id), "a listed record without a safe id");
    }
  }
  return 0;
}
