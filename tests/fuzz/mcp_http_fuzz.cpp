// Any bytes as what a client sends the endpoint: the HTTP reader takes the head, the gate and
// the transport judge it and read the body, and every verdict is one of the answers they give.
// The same bytes as what the endpoint answers the bridge: its reader answers or names why not.
// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <algorithm>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <set>

#include "fuzz_support.h"
#include "mcp/client.h"
#include "mcp/gate.h"
#include "mcp/transport.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace tansel::mcp;
using tansel::fuzzing::expect;

const std::set<unsigned> kStatuses{202, 400, 403, 405, 406, 413, 415};

void read_as_answer(const std::uint8_t* data, std::size_t size) {
  const auto answer = parse_http_answer({reinterpret_cast<const char*>(data), size});
  if (!answer) {
    const std::string& why = answer.error().detail();
    expect(why == "incomplete answer" || why == "no status line" || why == "broken chunked body",
           "an unknown reading failure");
    return;
  }
  expect(sse_first_data(*answer).size() <= std::max(answer->body.size() * 3, std::size_t{3}),
         "the event data outgrew the body");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_as_answer(data, size);
  static const SharedToken token(std::string(64, 'a'));
  http::request_parser<http::string_body> parser;
  parser.body_limit(kMaxBodyBytes);
  beast::error_code error;
  parser.eager(true);
  std::size_t used = 0;
  while (used < size && !parser.is_done()) {
    const std::size_t taken = parser.put(boost::asio::buffer(data + used, size - used), error);
    if (error || taken == 0) break;
    used += taken;
  }
  if (!parser.is_header_done()) return 0;
  const auto& request = parser.get();
  const HeaderLookup header = [&request](std::string_view name) -> std::optional<std::string_view> {
    const auto found = request.find(beast::string_view(name.data(), name.size()));
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
  };
  const std::string_view target(request.target().data(), request.target().size());
  const auto refusal =
      judge_request(header("origin"), header("authorization"), target, token, 47210);
  if (refusal) {
    const auto reply = refusal_reply(*refusal);
    expect(reply.status == 401 || reply.status == 403 || reply.status == 404, "an unknown refusal");
    return 0;
  }
  if (auto refused = check_request_head(
          {std::string_view(request.method_string().data(), request.method_string().size()), target,
           header})) {
    expect(kStatuses.count(refused->status) == 1, "an unknown head refusal");
    return 0;
  }
  auto message = read_request_body(request.body(), header);
  if (const auto* plain = std::get_if<PlainReply>(&message)) {
    expect(kStatuses.count(plain->status) == 1, "an unknown body refusal");
  }
  return 0;
}
