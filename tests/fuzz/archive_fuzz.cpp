// Any bytes as a book file: reading never crashes or hangs, a refused file is left as it was,
// and a save over it that succeeds gives a readable book.
#include <string>

#include "fuzz_support.h"
#include "library/book_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace tansel;
using namespace tansel::library;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path folder = scratch_folder();
  const fs::path book = folder / "Fuzz.tansel";
  const std::string input(reinterpret_cast<const char*>(data), size);

  put(book, data, size);
  static_cast<void>(open_book_manifest(book));
  static_cast<void>(read_book_snapshot(book));
  if (auto names = list_entry_names(book)) {
    for (const std::string& name : *names) static_cast<void>(read_book_entry(book, name));
  }
  expect(bytes_of(book) == input, "reading changed the file");

  const Manifest manifest{1, "fuzz", "Fuzz", {}};
  const std::uint8_t snapshot[] = {1, 2, 3};
  for (const bool lenient : {false, true}) {
    put(book, data, size);
    if (write_book_archive(book, manifest, snapshot, {}, lenient)) {
      const auto read = read_book_snapshot(book);
      expect(read.has_value(), "a saved book cannot be read back");
      expect(read->snapshot.size() == 3, "a saved book lost its snapshot");
    } else {
      expect(bytes_of(book) == input, "a failed save changed the file");
    }
    expect(!fs::exists(writing_path(book)), "a save left its sibling behind");
  }
  return 0;
}
