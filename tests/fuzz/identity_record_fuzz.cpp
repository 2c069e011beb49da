// Any bytes as identity.json: the load always ends with a valid installation id, the file then
// holds exactly that record, and a second load reads it back unchanged without writing.
#include <filesystem>

#include "fuzz_support.h"
#include "identity/record.h"

namespace {

using namespace tansel;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = scratch_folder() / "identity";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "identity.json";
  put(path, data, size);

  const auto loaded = identity::load_identity(path);
  expect(loaded.has_value(), "a load of a regular file failed");
  expect(identity::is_installation_id(loaded->id), "a loaded id is not an installation id");
  expect(bytes_of(path) == identity::identity_file_text(*loaded), "the file is not the record");
  const auto again = identity::load_identity(path);
  expect(again && *again == *loaded, "a second load differs from the first");
  return 0;
}
