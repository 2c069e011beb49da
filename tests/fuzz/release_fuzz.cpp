// Any bytes as the update endpoint's answer: the release reader and the signature check never
// crash, and no signature that the bytes carry holds for a key they did not make.
#include <span>
#include <string_view>

#include "fuzz_support.h"
#include "updater/minisign.h"
#include "updater/release.h"

namespace {

using namespace tansel;
using namespace tansel::updater;

// A real key of the program's kind, whose secret half no one holds.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkE0N0IwMEIwNzA0NTk3ClJXU1hSWEN3QUh1a0Jq"
    "Tlo5VjlReS9ueEFTNS9zcUErbnlCK2tkenVoa3hoOGtHZ2cxdzZFVUhPCg==";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto key = read_public_key(kKey);
  fuzzing::expect(key.has_value(), "the program's own key does not read");
  const std::span<const std::uint8_t> bytes(data, size);
  fuzzing::expect(!verify_signature(*key, text, bytes), "a made-up signature holds");
  if (const auto release = read_release(text)) {
    fuzzing::expect(!release->version.empty() && !release->url.empty(),
                    "a release without version or package was read");
    fuzzing::expect(!verify_signature(*key, release->signature, bytes),
                    "a made-up signature holds");
  }
  static_cast<void>(read_public_key(text));
  return 0;
}
