/*
 * Checks the HTTP client, partly on fixed strings and partly over loopback sockets. Building a
 * request head, parsing an answer and taking the data out of an event stream are tested on text
 * alone. http_post is then run against scripted or hand-made endpoints, to show what it sends and
 * how silence, an early answer or a refused connection ends. A result holds either an answer or an
 * error, whose detail() text is compared.
 */
#include "mcp/client.h"

#include <gtest/gtest.h>

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "mcp/scripted_server.h"

namespace tansel::mcp {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The endpoints below that stay open do so for 3 * kShort, 1500 ms, so that the client's time-out
// comes first.
constexpr std::chrono::milliseconds kShort{500};

TEST(McpClient, SendsTheExactHeadThenTheBody) {
  ScriptedServer server("HTTP/1.1 202 Accepted\r\n\r\n");
  const auto answer =
      http_post(server.port(), "/mcp", {{"Authorization", "Bearer t"}, {"X-B", "2"}}, R"({"a":1})",
                std::chrono::seconds(5));
  ASSERT_TRUE(answer) << answer.error().detail();
  EXPECT_EQ(answer->status, 202);
  EXPECT_TRUE(answer->headers.empty());
  EXPECT_EQ(answer->body, "");
  // Content-Length 7 is the size of {"a":1}, and the caller's fields follow the client's own in
  // the order given.
  EXPECT_EQ(server.received(),
            "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nConnection: close\r\nContent-Length: 7\r\nAuthorization: Bearer "
                "t\r\nX-B: 2\r\n\r\n{\"a\":1}");
  EXPECT_EQ(
      request_head(1, "/mcp", {}, 0),
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

TEST(McpClient, ReadsStatusLinesHeadersAndBodies) {
  // The status is the word after the first space: 0500 gives 500 and +201 gives 201, but two
  // spaces, a letter or 65536, too big for 16 bits, give none. Content-Length does not cut the
  // body. A chunk size may have blanks and an extension, and the two bytes after a chunk are
  // skipped whatever they are, as with helloXY. Size 9 over hello swallows part of the closing
  // chunk too, so no proper end is left.
  const struct {
    std::string received;
    std::optional<std::uint16_t> status;  // nothing: the failure text below
    std::string body_or_failure;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef", 200, "abcdef"},
      {"HTTP/1.1 404\r\n\r\n", 404, ""},
      {"SPDY/9 0500 x y\r\n\r\nz", 500, "z"},
      {"X +201 Created\r\n\r\n", 201, ""},
      {"HTTP/1.1  200 OK\r\n\r\n", std::nullopt, "no status line"},
      {"HTTP/1.1\r\n\r\n", std::nullopt, "no status line"},
      {"HTTP/1.1 2a0 OK\r\n\r\n", std::nullopt, "no status line"},
      {"HTTP/1.1 65536 OK\r\n\r\n", std::nullopt, "no status line"},
      {"HTTP/1.1 200 OK\n\n{}", std::nullopt, "incomplete answer"},
      {"", std::nullopt, "incomplete answer"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200,
       "hello"},
      {"HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, CHUNKED\r\n\r\n 5 ;x=1\r\nhelloXY0\r\nTrailer: "
       "1\r\n\r\n",
       200, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200,
       "5\r\nhello\r\n0\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello\r\n0\r\n\r\n", std::nullopt,
       "broken chunked body"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", std::nullopt,
       "broken chunked body"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\nhello\r\n0\r\n\r\n", std::nullopt,
       "broken chunked body"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5g\r\nhello\r\n0\r\n\r\n",
       std::nullopt, "broken chunked body"},
  };
  for (const auto& c : cases) {
    const auto answer = parse_http_answer(c.received);
    if (c.status) {
      ASSERT_TRUE(answer) << c.received << ": " << answer.error().detail();
      EXPECT_EQ(answer->status, *c.status) << c.received;
      EXPECT_EQ(answer->body, c.body_or_failure) << c.received;
    } else {
      ASSERT_FALSE(answer) << c.received;
      EXPECT_EQ(answer.error().detail(), c.body_or_failure) << c.received;
    }
  }
  // Name and value are trimmed and parted at the first colon, so a:b stays whole; a line without a
  // colon is dropped.
  const auto fields =
      parse_http_answer("HTTP/1.1 200 OK\r\nName : a:b\r\nno colon\r\nX:  y \r\n\r\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->headers, (HeaderList{{"Name", "a:b"}, {"X", "y"}}));
}

TEST(McpClient, EventStreamsGiveTheirFirstData) {
  const auto answer_of = [](std::string type, std::string body) {
    HttpAnswer answer{200, {}, std::move(body)};
    if (!type.empty()) answer.headers.emplace_back("Content-Type", std::move(type));
    return answer;
  };
  // The first data line that is not empty after trimming counts. The field name must start the
  // line and be in lower case, and a stream with no such line gives an empty string. The byte FF
  // becomes the replacement character EF BF BD in a stream, while a body of another type is
  // returned unchanged.
  const struct {
    std::string type;
    std::string body;
    std::string data;
  } cases[] = {
      {"text/event-stream", "event: message\r\ndata: {\"a\":1}\r\n\r\n", "{\"a\":1}"},
      {"text/event-stream; charset=utf-8", "data:\ndata:   x  \ndata: y\n", "x"},
      {"text/event-stream", ": comment\n\n", ""},
      {"text/event-stream", " data: x\nDATA: y\n", ""},
      {"text/event-stream", "data: \xFF", "\xEF\xBF\xBD"},
      {"Text/Event-Stream", "data: x", "data: x"},
      {"", "data: \xFF", "data: \xFF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sse_first_data(answer_of(c.type, c.body)), c.data) << c.body;
}

TEST(McpClient, ABodyNotChunkedRunsToTheEndOfTheStream) {
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nall of it");
  const auto answer = http_post(server.port(), "/mcp", {}, "", std::chrono::seconds(5));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "all of it");
}

TEST(McpClient, ASilentEndpointEndsInTheReceiveTimeOut) {
  ScriptedServer server("", 3 * kShort);
  const auto answer = http_post(server.port(), "/mcp", {}, "{}", kShort);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().detail(), boost::system::error_code(asio::error::timed_out).message());
}

TEST(McpClient, AnAnswerThatStaysOpenIsReadOnceItFallsSilent) {
  // The last chunk has come but the connection stays open, so this time-out, unlike the one above,
  // must not throw the received answer away.
  ScriptedServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                        3 * kShort);
  const auto answer = http_post(server.port(), "/mcp", {}, "{}", kShort);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "ok");
}

// The endpoint answers and stops reading before the body is all sent: the send fails (here by
// its time-out, the buffers being full), and the answer that arrived is still the result.
TEST(McpClient, AnAnswerBeforeTheWholeBodyWasReadIsReturned) {
  asio::io_context context;
  tcp::acceptor acceptor(context, {asio::ip::address_v4::loopback(), 0});
  std::thread endpoint([&] {
    tcp::socket socket(context);
    acceptor.accept(socket);
    asio::write(socket, asio::buffer(std::string_view("HTTP/1.1 413 Too Large\r\n\r\n{}")));
    // Ends the answer but keeps the socket open while the client is still sending; closing it with
    // unread data could reset the connection and lose the answer.
    socket.shutdown(tcp::socket::shutdown_send);
    std::this_thread::sleep_for(3 * kShort);
  });
  const std::string body(64 * 1024 * 1024, ' ');
  const auto answer = http_post(acceptor.local_endpoint().port(), "/mcp", {}, body, kShort);
  // Joined before the ASSERT, which may return: destroying a thread that is still joinable ends
  // the process.
  endpoint.join();
  ASSERT_TRUE(answer) << answer.error().detail();
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(answer->body, "{}");
}

TEST(McpClient, ARefusedConnectionIsTheSocketsError) {
  std::uint16_t port;
  {
    // The acceptor is closed with this block, so the port it was given has no listener when
    // http_post connects.
    asio::io_context context;
    tcp::acceptor probe(context, {asio::ip::address_v4::loopback(), 0});
    port = probe.local_endpoint().port();
  }
  const auto answer = http_post(port, "/mcp", {}, "{}", kShort);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().detail(),
            boost::system::error_code(asio::error::connection_refused).message());
}

}  // namespace
}  // namespace tansel::mcp
