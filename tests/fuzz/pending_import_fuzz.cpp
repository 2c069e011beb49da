// Any bytes as a pending-import save body and as a stored file: a save either refuses the body
// and writes nothing or stores it byte for byte; what the listing reads back is always an
// object with a valid id, and no part is ever taken from outside the body.
#include <algorithm>
#include <span>

#include "core/ids.h"
#include "fuzz_support.h"
#include "import/pending.h"

namespace {

using namespace tansel;
using namespace tansel::imports;
using namespace tansel::fuzzing;

constexpr PendingLimits kLimits{512, 512, 1024};

bool inside(ByteView part, ByteView body) {
  return part.empty() ||
         (part.data() >= body.data() && part.data() + part.size() <= body.data() + body.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = scratch_folder() / "pending-imports";
  const ByteView body(data, size);
  if (const auto meta = read_length_prefixed_part(body, "meta", kLimits.meta)) {
    expect(inside(meta->part, body) && inside(meta->rest, body), "a part outside the body");
    expect(meta->part.size() <= kLimits.meta, "a part over its maximum");
  }

  std::filesystem::remove_all(folder);
  const auto saved = save_pending_import(folder, body, kLimits);
  const auto listed = list_pending_imports(folder, kLimits.meta);
  if (!saved) {
    expect(listed.empty(), "a refused save left a file");
  } else {
    expect(listed.size() == 1, "a saved import is not listed once");
    const std::string id = listed.front().at("id").get<std::string>();
    const auto loaded = load_pending_import(folder, id);
    expect(loaded && std::equal(loaded->begin(), loaded->end(), body.begin(), body.end()),
           "the load differs from the save");
  }

  // The same bytes as a file that no save checked.
  std::filesystem::create_directories(folder);
  put(folder / "planted.pending", data, size);
  if (const auto meta = read_pending_meta(folder / "planted.pending", kLimits.meta)) {
    expect(meta->is_object() && meta->at("id").is_string() &&
               is_safe_id(meta->at("id").get<std::string>()),
           "a listed meta without a valid id");
  }
  return 0;
}
