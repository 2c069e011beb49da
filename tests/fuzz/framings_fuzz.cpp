// Any bytes as a raw request body: the parsers never read outside it.
#include <cstdlib>
#include <span>

#include "library/framings.h"

namespace {

using tansel::library::ByteView;

// An empty part passes wherever it points, since no byte can be read through it. Otherwise both
// ends must lie in the body: with a body of 10 bytes, a part of 3 bytes at offset 8 ends at 11 and
// fails.
bool inside(ByteView part, ByteView body) {
  return part.empty() ||
         (part.data() >= body.data() && part.data() + part.size() <= body.data() + body.size());
}

bool inside(std::string_view part, ByteView body) {
  return inside(ByteView(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView body(data, size);
  using namespace tansel::library;
  if (const auto message = parse_manifest_message(body)) {
    if (!inside(message->snapshot, body)) std::abort();
  }
  if (const auto message = parse_name_message(body)) {
    if (!inside(message->name, body) || !inside(message->file, body)) std::abort();
  }
  // The entry count is held to its limit as well, and the name and the bytes of each entry are
  // checked separately.
  if (const auto message = parse_save_message(body)) {
    if (!inside(message->snapshot, body) || message->entries.size() > kMaxSaveEntries) std::abort();
    for (const auto& [name, bytes] : message->entries) {
      if (!inside(name, body) || !inside(bytes, body)) std::abort();
    }
  }
  return 0;
}
