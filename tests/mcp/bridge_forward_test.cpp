// One line of the bridge against scripted endpoints: what is sent, what the client gets back,
// and what the bridge carries from one answer to the next request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "core/test_folder.h"
#include "mcp/bridge.h"
#include "mcp/closed.h"
#include "mcp/files.h"
#include "mcp/scripted_server.h"

namespace tansel::mcp {
namespace {

namespace fs = std::filesystem;

const std::string kToken(64, 'a');
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

// The request must hold the blank line: without it, npos + 4 wraps round to 3 and the result
// starts inside the request line.
std::string body_of(const std::string& request) {
  return request.substr(request.find("\r\n\r\n") + 4);
}

// The CR LF on both sides makes it match a whole field: s1 is not found in a field whose value is
// s12.
bool carries(const std::string& request, const std::string& field) {
  return request.find("\r\n" + field + "\r\n") != std::string::npos;
}

class BridgeForwardTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.connection_file = folder_ / "mcp.json"; }

  void publish(std::uint16_t port, const std::string& token = kToken) {
    ASSERT_TRUE(write_mcp_file(folder_ / "mcp.json", {port, token}));
  }

  // The answer line and what went to standard error.
  std::pair<std::optional<std::string>, std::string> forward(const std::string& line) {
    ::testing::internal::CaptureStderr();
    // Runs between the two calls because GetCapturedStderr ends the capture.
    auto answer = bridge_forward_line(state_, line);
    return {std::move(answer), ::testing::internal::GetCapturedStderr()};
  }

  testing::TestFolder folder_;
  // Kept through one test, so a session id or version taken from one answer is there for the next
  // forward.
  BridgeState state_;
};

// A JSON body is passed on even with 401 or 202, written again in compact form with sorted keys.
// Without JSON the status decides: any 202 here, or a 200 with an empty body, gives nothing, and
// the rest give error -32603 with the request's own id, such as "x". A notification has no id, so
// even a 500 leaves it without a line.
TEST_F(BridgeForwardTest, EndpointAnswersReachTheClientInTheOutputForm) {
  const std::string json_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
  const struct {
    const char* what;
    std::string reply;
    std::string line;
    std::optional<std::string> answer;
  } cases[] = {
      {"202 and nothing", "HTTP/1.1 202 Accepted\r\n\r\n", kPing, std::nullopt},
      {"200 and nothing", "HTTP/1.1 200 OK\r\n\r\n", kPing, std::nullopt},
      {"404 and nothing", "HTTP/1.1 404 Not Found\r\n\r\n", kPing,
       R"({"error":{"code":-32603,"message":"Tansel answered HTTP 404"},"id":1,"jsonrpc":"2.0"})"},
      {"500 and no JSON", "HTTP/1.1 500 Oops\r\n\r\n<html>", R"({"id":"x","method":"ping"})",
       R"({"error":{"code":-32603,"message":"Tansel answered HTTP 500"},"id":"x","jsonrpc":"2.0"})"},
      {"500 and no JSON for a notification", "HTTP/1.1 500 Oops\r\n\r\n<html>",
       R"({"method":"notifications/initialized"})", std::nullopt},
      {"200 and no JSON", "HTTP/1.1 200 OK\r\n\r\nnot json", kPing,
       R"({"error":{"code":-32603,"message":"Tansel answered HTTP 200"},"id":1,"jsonrpc":"2.0"})"},
      {"202 and no JSON", "HTTP/1.1 202 Accepted\r\n\r\nnot json", kPing, std::nullopt},
      {"401 with a JSON refusal", "HTTP/1.1 401 Unauthorized\r\n\r\n{\"error\":{\"code\":-32000}}",
       kPing, R"({"error":{"code":-32000}})"},
      {"202 with JSON", "HTTP/1.1 202 Accepted\r\n\r\n{\"id\":1,\"result\":{}}", kPing,
       R"({"id":1,"result":{}})"},
      {"members sorted, spaces gone", json_head + R"({ "result": {}, "id": 3, "jsonrpc": "2.0" })",
       kPing, R"({"id":3,"jsonrpc":"2.0","result":{}})"},
      {"a key twice keeps its last value", json_head + R"({"id":1,"id":2})", kPing, R"({"id":2})"},
      {"numbers at the ends of 64 bits and a fraction",
       json_head + R"({"a":18446744073709551615,"b":-9223372036854775808,"c":1.5,"d":"\u00e9\n"})",
       kPing,
       "{\"a\":18446744073709551615,\"b\":-9223372036854775808,\"c\":1.5,\"d\":\"\xC3\xA9\\n\"}"},
      {"an event stream",
       "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\nevent: message\r\nid: 1\r\n"
       "data: { \"result\": {}, \"id\": 1 }\r\n\r\n",
       kPing, R"({"id":1,"result":{}})"},
      {"an array goes unchanged and comes back",
       json_head + R"([{"id":9,"jsonrpc":"2.0","result":{}}])",
       R"(  [{"jsonrpc":"2.0","id":9,"method":"ping"}] )",
       R"([{"id":9,"jsonrpc":"2.0","result":{}}])"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.reply);
    publish(server.port());
    const auto [answer, diagnostics] = forward(c.line);
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(diagnostics, "") << c.what;
    // The array case has two spaces before its bracket and one after, and they must arrive too:
    // the output form is for answers, not requests.
    EXPECT_EQ(body_of(server.received()), c.line) << c.what << ": the line goes as it was read";
  }
}

// Here the answer cannot be parsed as HTTP, or no endpoint can be found at all. The client then
// gets what a closed program would say, and the reason goes to standard error instead of into the
// answer.
TEST_F(BridgeForwardTest, UnreadableAnswersAndMissingEndpointsAreAnsweredAsClosed) {
  const std::string closed = R"({"id":1,"jsonrpc":"2.0","result":{}})";
  const struct {
    const char* what;
    std::string reply;
    std::string why;
  } cases[] = {
      {"bare line feeds", "HTTP/1.1 200 OK\n\n{}", "incomplete answer"},
      {"no status", "HTTP/1.1\r\n\r\n{}", "no status line"},
      {"broken chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "broken chunked body"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.reply);
    publish(server.port());
    const auto [answer, diagnostics] = forward(kPing);
    EXPECT_EQ(answer, closed) << c.what;
    EXPECT_EQ(diagnostics, "mcp bridge: Tansel is not reachable (" + c.why + ")\n") << c.what;
  }

  // Nobody listens on the named port: the token is never sent.
  std::uint16_t port;
  {
    // Gives a port number that was just in use. The server ends at the closing brace while
    // mcp.json goes on naming its port, which is what the next forward needs.
    ScriptedServer gone("HTTP/1.1 200 OK\r\n\r\n{}");
    port = gone.port();
    publish(port);
    static_cast<void>(forward(kPing));
  }
  const auto [answer, diagnostics] = forward(R"({"jsonrpc":"2.0","id":7,"method":"tools/call"})");
  EXPECT_EQ(
      answer,
      closed_answer(nlohmann::json::parse(R"({"id":7,"method":"tools/call"})"), false).dump());
  EXPECT_EQ(diagnostics,
            "mcp bridge: Tansel is not reachable (nothing of this user listens on port " +
                std::to_string(port) + ")\n");

  fs::remove(folder_ / "mcp.json");
  EXPECT_EQ(forward(R"({"method":"notifications/initialized"})"),
            std::pair(std::optional<std::string>(),
                      std::string("mcp bridge: Tansel is not reachable (no mcp.json)\n")));
  // The object is cut short, so no id can be read and nothing is answered; the complaint is the
  // only trace.
  const auto [nothing, complaint] = forward("{\"id\":1,");
  EXPECT_EQ(nothing, std::nullopt);
  EXPECT_TRUE(complaint.starts_with("mcp bridge: ignored a line that is not JSON: ")) << complaint;
  // The text after the prefix must not break the complaint into several lines.
  EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1);
}

// Each reply acts on the request after it: the first sets s1 and 2025-06-18, the second changes
// the session to s2 and names no version, the third sets neither, and the fourth is no HTTP
// answer. Requests 2 to 4 show the first three effects, and state_ shows the last.
TEST_F(BridgeForwardTest, TheSessionAndProtocolVersionFollowTheEndpointsAnswers) {
  const std::string initialize =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})";
  ScriptedServer first({
      "HTTP/1.1 200 OK\r\nmcp-session-id: s1\r\n\r\n"
      R"({"id":1,"result":{"protocolVersion":"2025-06-18"}})",
      "HTTP/1.1 200 OK\r\nMCP-SESSION-ID:  s2 \r\nMcp-Session-Id: "
      "s3\r\n\r\n{\"id\":1,\"result\":{}}",
      "HTTP/1.1 200 OK\r\n\r\n",  // an exchange that leaves both
      "garbage",                  // a failed one too
  });
  publish(first.port());
  static_cast<void>(forward(initialize));
  static_cast<void>(forward(kPing));
  static_cast<void>(forward(kPing));
  static_cast<void>(forward(kPing));
  const auto sent = first.requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_FALSE(carries(sent[0], "Mcp-Session-Id: s1"));
  // The client's initialize asks for 2025-03-26, yet no version field is sent: the version comes
  // from the endpoint's answer, not from the client's request.
  EXPECT_EQ(sent[0].find("MCP-Protocol-Version"), std::string::npos);
  EXPECT_TRUE(carries(sent[1], "Mcp-Session-Id: s1"));
  EXPECT_TRUE(carries(sent[1], "MCP-Protocol-Version: 2025-06-18"));
  // The field arrived in capitals and with blanks around s2, so its name is matched in any letter
  // case and its value is trimmed.
  EXPECT_TRUE(carries(sent[2], "Mcp-Session-Id: s2")) << "the first of the session fields";
  EXPECT_TRUE(carries(sent[3], "Mcp-Session-Id: s2"));
  EXPECT_EQ(state_.session_id, "s2") << "a failed exchange leaves the session";

  // The program closed: its own answer to initialize leaves the version.
  fs::remove(folder_ / "mcp.json");
  const auto [own, ignored] = forward(initialize);
  ASSERT_TRUE(own);
  // The bridge's own answer repeats the version the client asked for. Storing it would make later
  // requests carry 2025-03-26 instead of the endpoint's 2025-06-18.
  EXPECT_EQ(nlohmann::json::parse(*own)["result"]["protocolVersion"], "2025-03-26");
  EXPECT_EQ(state_.protocol_version, "2025-06-18");

  // Restarted on another port with another token: followed from the next line on.
  const std::string other_token(64, 'b');
  ScriptedServer second("HTTP/1.1 200 OK\r\n\r\n{\"id\":1,\"result\":{}}");
  // state_ is not reset, so this shows that port and token are read again while the session and
  // version stay.
  publish(second.port(), other_token);
  EXPECT_EQ(forward(initialize).first, R"({"id":1,"result":{}})");
  const std::string request = second.received();
  EXPECT_TRUE(request.starts_with(
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(second.port()) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(initialize.size()) +
      "\r\nAuthorization: Bearer " + other_token +
      "\r\nContent-Type: application/json\r\nAccept: application/json, "
      "text/event-stream\r\nMcp-Session-Id: s2\r\nMCP-Protocol-Version: "
      "2025-06-18\r\n\r\n"))
      << request;
  EXPECT_EQ(request.find("Origin"), std::string::npos);
}

// The loop as the client's lines reach it: a CR before the line feed is not sent, blank lines
// send nothing, and a last line without a line feed is still forwarded and answered.
TEST_F(BridgeForwardTest, TheLoopSendsEachLineWithoutItsLineEnd) {
  const std::string second = R"(  {"jsonrpc":"2.0","id":2,"method":"ping"} )";
  ScriptedServer server(
      std::vector<std::string>(2, "HTTP/1.1 200 OK\r\n\r\n{\"id\":1,\"result\":{}}"));
  publish(server.port());
  // Four lines: the ping ended by CR LF, one of a space, a tab and a CR, an empty one, and second
  // with no line end. The temporary stream closes at the end of the statement, before fopen reads
  // the file.
  std::ofstream(folder_ / "in", std::ios::binary) << kPing << "\r\n \t\r\n\n" << second;
  std::FILE* in = std::fopen((folder_ / "in").c_str(), "rb");
  std::FILE* out = std::fopen((folder_ / "out").c_str(), "wb");
  ASSERT_TRUE(in && out);
  run_bridge(state_, in, out);
  std::fclose(in);
  std::fclose(out);
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(body_of(sent[0]), kPing);
  EXPECT_EQ(body_of(sent[1]), second);
  std::ifstream written(folder_ / "out", std::ios::binary);
  // Both answers have id 1 although the second line asked with id 2: the endpoint's JSON is passed
  // on without comparing ids.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
            "{\"id\":1,\"result\":{}}\n{\"id\":1,\"result\":{}}\n");
}

// A listener on the named port that belongs to another user is never sent the token: the
// bridge answers as closed without connecting.
TEST_F(BridgeForwardTest, AListenerOfAnotherUserIsNeverConnectedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "listening as another user needs root";
  // port_pipe brings the port number from the child to the test. done_pipe never carries a byte:
  // closing its write end is the signal that the bridge has finished.
  int port_pipe[2], done_pipe[2];
  ASSERT_EQ(::pipe(port_pipe), 0);
  ASSERT_EQ(::pipe(done_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls here: the test process has threads.
    ::close(port_pipe[0]);
    ::close(done_pipe[1]);
    // The group goes first, because after setuid the child no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::_exit(1);
    }
    const std::uint16_t port = ntohs(address.sin_port);
    if (::write(port_pipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
    // Ends when the test closes its write end, which poll reports as a hang-up although only
    // POLLIN is asked for, or after ten seconds. The child had to close its own copy of that end,
    // or the hang-up would never come.
    pollfd done{done_pipe[0], POLLIN, 0};
    ::poll(&done, 1, 10000);
    // A connection that came is waiting in the backlog: the listener reads as ready.
    pollfd waiting{listener, POLLIN, 0};
    ::_exit(::poll(&waiting, 1, 0) == 1 ? 2 : 0);
  }
  ::close(port_pipe[1]);
  ::close(done_pipe[0]);
  std::uint16_t port = 0;
  // If the child fails before it writes, its exit closes the last write end, as the test has
  // closed its own. The read then returns 0 and this fails instead of waiting for ever.
  ASSERT_EQ(::read(port_pipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  ::close(port_pipe[0]);
  publish(port);
  // The child listens but never accepts or answers. Should the bridge connect after all, this
  // limit makes it give up well within the child's ten seconds.
  state_.timeout = std::chrono::milliseconds(500);
  const auto [answer, diagnostics] = forward(kPing);
  ::close(done_pipe[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(answer, R"({"id":1,"jsonrpc":"2.0","result":{}})");
  // The text is the same as for a port without a listener, so it does not prove that no connection
  // was made. The exit status does: 0 for none, 2 for one, 1 for a failed set-up.
  EXPECT_EQ(diagnostics,
            "mcp bridge: Tansel is not reachable (nothing of this user listens on port " +
                std::to_string(port) + ")\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the bridge connected to the other user's listener";
}

}  // namespace
}  // namespace tansel::mcp
