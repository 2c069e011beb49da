// Any bytes as the lines a client writes to `tansel --mcp` while the program cannot be
// reached: every answer is one line of JSON (no line feed inside), and only a request with an
// id is answered.
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz_support.h"
#include "mcp/bridge.h"

namespace {

using namespace tansel;
using namespace tansel::fuzzing;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = scratch_folder() / "bridge";
  mcp::BridgeState state;
  // A connection file that is not there: every line is answered by the bridge itself.
  state.connection_file = folder / "mcp.json";
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    const auto answer = mcp::bridge_forward_line(state, line);
    if (!answer) continue;
    expect(answer->find('\n') == std::string::npos, "an answer of more than one line");
    expect(nlohmann::json::accept(*answer), "an answer that is not JSON");
  }
  return 0;
}
