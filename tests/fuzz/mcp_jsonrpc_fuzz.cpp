// Any bytes as a JSON-RPC body and as a connection file: the readers never fail but with a
// complaint, a request keeps a string or integer id, and a connection file that reads writes
// back to the same record.
#include <string_view>

#include "fuzz_support.h"
#include "mcp/files.h"
#include "mcp/jsonrpc.h"

using tansel::fuzzing::expect;
using namespace tansel::mcp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = read_jsonrpc_message(text);
  if (message) {
    if (const auto* request = std::get_if<JsonRpcRequest>(&*message)) {
      expect(request->id.is_string() || request->id.is_number_integer(),
             "a request id of another kind");
      expect(request->params.is_null() || request->params.is_object(), "params of another kind");
    }
  }
  if (const auto file = parse_mcp_file(text)) {
    expect(parse_mcp_file(serialize_mcp_file(*file)) == file,
           "a connection file does not read back");
  }
  return 0;
}
