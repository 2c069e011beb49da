/*
 * Drives a running endpoint over real loopback sockets and checks what a client, the disk and the
 * caller see. The tests follow a connection's way in: start and the choice of port, the gate's
 * refusals, limits on bodies and half-sent heads, keep-alive, the transport's status codes, many
 * clients at once, and stop. Each test gets its own endpoint and folder from EndpointTest and must
 * start the endpoint itself. Replies are mostly compared with exact text, so a changed message or
 * header shows up here.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "mcp/endpoint_fixture.h"
#include "mcp/files.h"
#include "platform/process.h"

namespace tansel::mcp {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackSocket;

// Keeps the permission bits and drops the file type. The struct starts zeroed, so a path that
// cannot be read gives 0 and fails a comparison with 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// A port that something else listens on while the object lives.
struct Occupied {
  asio::io_context context;
  // Port 0 lets the system pick a free port, and this constructor opens, binds and listens in one
  // go. The context is declared first because the acceptor is built on it.
  asio::ip::tcp::acceptor acceptor{context, {asio::ip::address_v4::loopback(), 0}};
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

// The LoopbackSocket constructor throws when the connect is refused, which is the only signal used
// here; a connection that succeeds is closed again on return.
bool accepts_connections(std::uint16_t port) {
  try {
    LoopbackSocket socket(port);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TEST_F(EndpointTest, StartAnswersItsConnectionAndWritesPrivateFiles) {
  const McpConnectionInfo info = started();
  EXPECT_EQ(info.url, "http://127.0.0.1:" + std::to_string(info.port) + "/mcp");
  EXPECT_TRUE(std::regex_match(info.token, std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(info.command[0], platform::executable_path()->string());
  EXPECT_EQ(info.command[1], "--mcp");
  EXPECT_EQ(read_mcp_file(folder_ / "mcp.json"), (McpFile{info.port, info.token}));
  EXPECT_EQ(mode_of(folder_ / "mcp.json"), 0600u);
  EXPECT_EQ(mode_of(folder_ / "mcp-token"), 0600u);
  // Compared as text, so the order of the members and the absence of spaces count too.
  EXPECT_EQ(serialize_connection_info(info), R"({"url":")" + info.url + R"(","port":)" +
                                                 std::to_string(info.port) + R"(,"token":")" +
                                                 info.token + R"(","command":[")" +
                                                 info.command[0] + R"(","--mcp"]})");

  // A second start answers the running endpoint and writes nothing.
  fs::remove(folder_ / "mcp.json");
  // With the file removed just before, a start that wrote it again would be seen by the next
  // check.
  EXPECT_EQ(started(), info);
  EXPECT_FALSE(fs::exists(folder_ / "mcp.json"));
  EXPECT_EQ(run(mcp_info(state_)), info);
}

TEST_F(EndpointTest, PortsFallBackInOrderAndEveryPlaceAgrees) {
  // All three listen until the test ends, so the first start has to go past the whole list to a
  // port the system chooses.
  Occupied first, second, third;
  EndpointSettings settings;
  settings.ports = {first.port(), second.port(), third.port()};
  const McpConnectionInfo chosen = started(settings);
  EXPECT_NE(chosen.port, first.port());
  EXPECT_NE(chosen.port, second.port());
  EXPECT_NE(chosen.port, third.port());
  EXPECT_EQ(read_mcp_file(folder_ / "mcp.json")->port, chosen.port);
  EXPECT_EQ(chosen.url, "http://127.0.0.1:" + std::to_string(chosen.port) + "/mcp");
  // Without this stop the next start would only answer the running endpoint, and the new list of
  // ports would have no effect.
  run(stop_mcp_server(state_));

  // The first free port of the list is taken, and the token survives the restart.
  std::uint16_t free_port;
  {
    // The probe's listener closes at the end of this block, which leaves a port number that was
    // free a moment ago for the endpoint to bind.
    Occupied probe;
    free_port = probe.port();
  }
  // The first entry is still taken and the second is free, so the endpoint must skip one and stop
  // at the next.
  settings.ports = {first.port(), free_port, third.port()};
  const McpConnectionInfo again = started(settings);
  EXPECT_EQ(again.port, free_port);
  EXPECT_EQ(again.token, chosen.token);
}

TEST_F(EndpointTest, AFolderInPlaceOfTheConnectionFileFailsAndFreesThePort) {
  // A directory already holds the name, so the connection file cannot be put in place although the
  // port itself can be bound.
  fs::create_directory(folder_ / "mcp.json");
  std::uint16_t port;
  {
    Occupied probe;
    port = probe.port();
  }
  EndpointSettings settings;
  settings.ports = {port};
  auto failed = start(settings);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().display().starts_with("disk: ")) << failed.error().display();
  // The failed start must undo its earlier steps: the listener is gone, no connection info is kept
  // and no half-written sibling is left.
  EXPECT_FALSE(accepts_connections(port));
  EXPECT_EQ(run(mcp_info(state_)), std::nullopt);
  EXPECT_FALSE(fs::exists(folder_ / "mcp.json.writing"));
}

TEST_F(EndpointTest, GateRefusesWithExactBodiesInItsOrder) {
  const McpConnectionInfo info = started();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(info.port) + "\r\n";
  const std::string good = "Authorization: Bearer " + info.token + "\r\n";
  // The origin check includes the port: this one names the endpoint's own port and passes, while
  // the same kind of origin with port 1 is refused below.
  const std::string own_origin = "Origin: http://localhost:" + std::to_string(info.port) + "\r\n";
  const std::string forbidden =
      R"({"error":{"code":-32000,"message":"Forbidden: this Origin is not allowed"},"id":null,"jsonrpc":"2.0"})";
  const std::string unauthorized =
      R"({"error":{"code":-32000,"message":"Unauthorized: a valid token is required"},"id":null,"jsonrpc":"2.0"})";
  const std::string not_found =
      R"({"error":{"code":-32000,"message":"Not Found"},"id":null,"jsonrpc":"2.0"})";
  // Most rows break more than one rule, so the status shows which check comes first: origin, then
  // token, then path, then method. The first row has a foreign origin, no token and a wrong path,
  // and gets 403. The last row passes the gate, since the query is not part of the path, and fails
  // only on its method.
  const struct {
    std::string request;
    unsigned status;
    std::string body;
  } cases[] = {
      {"POST /x HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n", 403, forbidden},
      {"GET /x HTTP/1.1\r\n" + host + "Origin: http://127.0.0.1:1\r\n" + good + "\r\n", 403,
       forbidden},
      {"GET /x HTTP/1.1\r\n" + host + own_origin + "\r\n", 401, unauthorized},
      {"DELETE /mcp HTTP/1.1\r\n" + host + "Authorization: Bearer nope\r\n\r\n", 401, unauthorized},
      {"GET /mcp HTTP/1.1\r\n" + host + "Authorization: Basic " + info.token + "\r\n\r\n", 401,
       unauthorized},
      {"GET / HTTP/1.1\r\n" + host + good + "\r\n", 404, not_found},
      {"GET /mcp/ HTTP/1.1\r\n" + host + good + "\r\n", 404, not_found},
      {"GET /MCP HTTP/1.1\r\n" + host + own_origin + good + "\r\n", 404, not_found},
      {"GET /mcp?x=1 HTTP/1.1\r\n" + host + good + "\r\n", 405, "Method Not Allowed"},
  };
  for (const auto& c : cases) {
    const auto reply = tansel::testing::exchange_once(info.port, c.request);
    EXPECT_EQ(reply.status, c.status) << c.request;
    EXPECT_EQ(reply.body, c.body) << c.request;
    // The 405 comes from behind the gate with a plain text body, so the gate's JSON headers are
    // not expected on it.
    if (c.status == 405) continue;
    EXPECT_EQ(reply.header("content-type"), "application/json");
    // Only the 401 names the scheme a client should use; on the other refusals the header must be
    // absent.
    EXPECT_EQ(reply.header("www-authenticate"),
              c.status == 401 ? std::optional<std::string>("Bearer") : std::nullopt);
  }
}

TEST_F(EndpointTest, ARefusedBodyIsReadUpToOneMebibyteOnly) {
  const McpConnectionInfo info = started();
  // The token is wrong, so the answer is settled by the head alone and the body is only read to be
  // thrown away.
  const std::string head = "POST /mcp HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer x\r\n";
  {
    // 5 MiB sent: the answer comes after at most 1 MiB of it, and the connection then ends
    // instead of reading on.
    LoopbackSocket socket(info.port);
    // A small send buffer keeps the kernel from swallowing much of the body, so that a completed
    // send would mean the endpoint had read on.
    const int small = 64 * 1024;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::atomic<bool> sent_whole{true};
    // Sending needs its own thread: it blocks once the buffers are full, while the reply has to be
    // read at the same time.
    std::thread sender([&] {
      sent_whole =
          socket.send_all(head + "Content-Length: 5242880\r\n\r\n" + std::string(5242880, 'x'));
    });
    const auto reply = socket.read_reply();
    // Joined before the assertion, because a failed ASSERT returns at once and would destroy a
    // joinable thread. It also makes sent_whole final before it is checked.
    sender.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401u);
    // 103 bytes is the length of the whole Unauthorized body, so the reply was not cut short.
    EXPECT_EQ(reply->body.size(), 103u);
    EXPECT_FALSE(sent_whole) << "the endpoint kept reading";
  }
  {
    // Exactly 1 MiB is read to its end, and the connection serves the next request.
    LoopbackSocket socket(info.port);
    ASSERT_TRUE(
        socket.send_all(head + "Content-Length: 1048576\r\n\r\n" + std::string(1048576, 'x')));
    EXPECT_EQ(socket.read_reply()->status, 401u);
    // This request follows on the same socket. Body bytes left unread would be taken for its head,
    // so a 200 shows that exactly 1048576 bytes were consumed.
    ASSERT_TRUE(socket.send_all(post(info.port, info.token, call("ping"))));
    EXPECT_EQ(socket.read_reply()->status, 200u);
  }
}

// Connections that send half a head and wait cannot pile up: one beyond the cap is closed at
// once, and each is cut off after the head's deadline, after which new clients are served.
TEST_F(EndpointTest, HalfOpenConnectionsAreCappedAndCutOffAfterTheirDeadline) {
  // The 256 sockets fill the cap and stay open in the vector; letting one go early would free a
  // place and let the 257th in.
  const McpConnectionInfo info = started();
  // The head stops inside the Host line and never reaches its blank line, so the endpoint has to
  // keep waiting for more.
  const std::string half = "POST /mcp HTTP/1.1\r\nHost: local";
  // Reads give up after 20 s, so that an endpoint without deadlines fails the test instead of
  // holding it.
  const timeval patience{20, 0};
  std::vector<std::unique_ptr<LoopbackSocket>> waiting;
  for (int i = 0; i < 256; ++i) {
    waiting.push_back(std::make_unique<LoopbackSocket>(info.port));
    ::setsockopt(waiting.back()->fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ASSERT_TRUE(waiting.back()->send_all(half));
  }
  // The accept loop takes connections in turn: the next one is the 257th.
  const auto started_at = std::chrono::steady_clock::now();
  LoopbackSocket refused(info.port);
  ::setsockopt(refused.fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  EXPECT_TRUE(refused.peer_closed());
  // The short limit tells the two rules apart: the 257th is closed because of the cap and does not
  // wait for a deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - started_at, std::chrono::seconds(2));
  for (auto& socket : waiting) EXPECT_TRUE(socket->peer_closed());
  const auto waited = std::chrono::steady_clock::now() - started_at;
  // 15 s lies below the 20 s patience of the reads, so sockets whose reads merely gave up would
  // push the time past this limit.
  EXPECT_LT(waited, std::chrono::seconds(15));
  // A full exchange succeeds again, which shows that the places of the cut connections were given
  // back.
  EXPECT_EQ(testing::exchange_once(info.port, post(info.port, info.token, call("ping"))).status,
            200u);
}

TEST_F(EndpointTest, KeepAliveServesInTurnAndHttp10Closes) {
  const McpConnectionInfo info = started();
  LoopbackSocket kept(info.port);
  for (int id = 1; id <= 3; ++id) {
    // The id changes with each turn, so a repeated or delayed answer on the kept connection would
    // not match.
    ASSERT_TRUE(kept.send_all(post(info.port, info.token, call("ping", nullptr, id))));
    const auto reply = kept.read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["id"], id);
  }
  std::string old = post(info.port, info.token, call("ping"));
  // The first match is in the request line, and both versions are 8 characters long. The Host
  // header stays, since a request without it is answered with 400.
  old.replace(old.find("HTTP/1.1"), 8, "HTTP/1.0");
  LoopbackSocket once(info.port);
  once.send_all(old);
  const auto reply = once.read_reply();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->status_line.starts_with("HTTP/1.0 200")) << reply->status_line;
  EXPECT_TRUE(once.peer_closed());
}

TEST_F(EndpointTest, TransportStatusTable) {
  const McpConnectionInfo info = started();
  const std::string port = std::to_string(info.port);
  const std::string ping = call("ping");
  // Changes one piece of a request that would otherwise get 200, so the status can be put down to
  // that piece. The text in from must occur in the request: replace() throws when find() gives
  // npos. Only the head is altered, so Content-Length stays right.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string request = post(info.port, info.token, ping);
    request.replace(request.find(from), from.size(), to);
    return request;
  };
  // A message with a result and no method is a response, which this server refuses; the
  // notification below has no id, so it gets 202 and an empty body.
  const std::string response = R"({"jsonrpc":"2.0","id":3,"result":{}})";
  const std::string notification = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
  // The limit sits between two tests: 1048577 bytes, one more than 1 MiB, gives 413 here. Broken
  // JSON and a batch in an array both give 415, the same status as a wrong content type.
  const struct {
    std::string request;
    unsigned status;
    std::string body;  // empty: not compared
  } cases[] = {
      {with("Host: 127.0.0.1:" + port + "\r\n", "Host: evil.example\r\n"), 403,
       "Forbidden: Host header is not allowed"},
      {with("Host: 127.0.0.1:" + port, "Host: [::1]:" + port), 200, ""},
      {with("Host: 127.0.0.1:" + port, "Host: LocalHost"), 200, ""},
      {with("Host: 127.0.0.1:" + port, "Host: a b"), 400, "Bad Request: Invalid Host header"},
      {with("Host: 127.0.0.1:" + port, "Host: \x80"), 400,
       "Bad Request: Invalid Host header encoding"},
      {with("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n", "POST /mcp HTTP/1.0\r\n"),
       400, "Bad Request: missing Host header"},
      {with("POST /mcp", "GET /mcp"), 405, "Method Not Allowed"},
      {with("POST /mcp", "DELETE /mcp"), 405, "Method Not Allowed"},
      {with("application/json, text/event-stream", "application/json"), 406,
       "Not Acceptable: Client must accept both application/json and text/event-stream"},
      {with("Content-Type: application/json", "Content-Type: text/plain"), 415,
       "Unsupported Media Type: Content-Type must be application/json"},
      {with("Content-Type: application/json", "Content-Type: application/json; charset=utf-8"), 200,
       ""},
      {post(info.port, info.token, std::string(1048577, ' ')), 413,
       "Payload Too Large: request body exceeds 1048576 bytes"},
      {post(info.port, info.token, "{oops"), 415, ""},
      {post(info.port, info.token, "[" + ping + "]"), 415, ""},
      {post(info.port, info.token, ping, "MCP-Protocol-Version: 1999-01-01\r\n"), 400,
       "Bad Request: Unsupported MCP-Protocol-Version: 1999-01-01"},
      {post(info.port, info.token, ping, "MCP-Protocol-Version: 2025-06-18\r\n"), 200, ""},
      {post(info.port, info.token, notification), 202, ""},
      {post(info.port, info.token, response), 400,
       R"({"error":{"code":-32600,"message":"stateless server does not accept JSON-RPC responses"},"id":null,"jsonrpc":"2.0"})"},
  };
  for (const auto& c : cases) {
    const auto reply = tansel::testing::exchange_once(info.port, c.request);
    // Cut to 200 characters, so that a failure of the oversized row does not print a megabyte.
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 200);
    if (!c.body.empty()) {
      EXPECT_EQ(reply.body, c.body);
    }
    if (c.status == 405) {
      EXPECT_EQ(reply.header("allow"), "POST");
      EXPECT_EQ(reply.header("content-type"), std::nullopt);
    }
    if (c.status == 202) {
      EXPECT_EQ(reply.body, "");
    }
    // Holds for every row, whether served or refused: the server keeps no sessions, so it must not
    // hand out an id.
    EXPECT_EQ(reply.header("mcp-session-id"), std::nullopt);
  }
  const auto body =
      tansel::testing::exchange_once(info.port, post(info.port, info.token, "{oops")).body;
  // Only the opening of this message is compared, not the detail after it.
  EXPECT_TRUE(body.starts_with("fail to deserialize request body ")) << body;
}

// Bytes the heap holds in use, small blocks and mapped ones: what a connection leaks stays here.
std::size_t heap_in_use() {
  const auto info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A reply with a foreign id counts in both fields, so answered alone does not show that the
// answers were right.
struct LoadOutcome {
  int answered = 0;
  int mixed = 0;
};

TEST_F(EndpointTest, ManyClientsAtOnceEachGetTheirOwnAnswersAndLeaveNoMemoryBehind) {
  const McpConnectionInfo info = started();
  const auto load = [&](int clients, int requests) {
    std::atomic<int> answered{0};
    std::atomic<int> mixed{0};
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
      // The client number is captured by value because the loop goes on changing it; the rest is
      // taken by reference and outlives the threads, which are joined before load returns.
      threads.emplace_back([&, client] {
        LoopbackSocket socket(info.port);
        for (int n = 0; n < requests; ++n) {
          // Ids are unique over all clients: with 50 requests each, client 3 uses 150 to 199. An
          // answer that reached the wrong connection therefore cannot match by chance.
          const int id = client * requests + n;
          // A client that fails just stops, and the missing answers show up in the total, which
          // must reach 200 * 50 = 10000.
          if (!socket.send_all(post(info.port, info.token, call("ping", nullptr, id)))) return;
          const auto reply = socket.read_reply();
          if (!reply) return;
          if (nlohmann::json::parse(reply->body)["id"] != id) ++mixed;
          ++answered;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    return LoadOutcome{answered, mixed};
  };
  // A first round fills the pools a server keeps whatever its load.
  load(200, 2);
  const std::size_t before = heap_in_use();
  constexpr int kClients = 200;
  constexpr int kRequests = 50;
  const LoadOutcome outcome = load(kClients, kRequests);
  EXPECT_EQ(outcome.answered, kClients * kRequests);
  EXPECT_EQ(outcome.mixed, 0);
  // The server ends a session when it sees its client gone, a little after the client closed.
  constexpr std::size_t kSlack = 1 << 20;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (heap_in_use() > before + kSlack && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LE(heap_in_use(), before + kSlack) << "in use before the load: " << before;
}

TEST_F(EndpointTest, StopRemovesItsFileClosesThePortAndEndsOpenConnections) {
  const McpConnectionInfo info = started();
  // Sends nothing at all, so only the stop, and not the end of a request, can close it.
  LoopbackSocket idle(info.port);
  run(stop_mcp_server(state_));
  EXPECT_TRUE(idle.peer_closed());
  EXPECT_FALSE(accepts_connections(info.port));
  EXPECT_FALSE(fs::exists(folder_ / "mcp.json"));
  EXPECT_EQ(run(mcp_info(state_)), std::nullopt);
  run(stop_mcp_server(state_));  // a second stop does nothing

  // A file that names another endpoint's port stays.
  const McpConnectionInfo again = started();
  // The file now names a port one away from the endpoint's own, as if another endpoint had written
  // it after this one.
  ASSERT_TRUE(
      write_mcp_file(folder_ / "mcp.json", {static_cast<std::uint16_t>(again.port + 1), "t"}));
  run(stop_mcp_server(state_));
  EXPECT_TRUE(fs::exists(folder_ / "mcp.json"));
}

}  // namespace
}  // namespace tansel::mcp
