/*
 * Drives the MCP endpoint over loopback connections while the test itself plays the window behind
 * it. A client request goes out through `rpc`, `ask` or a raw `LoopbackSocket`; if the endpoint
 * relays it, the test takes the event with `next_request` and answers by its id with `respond`,
 * and the reply then travels back to the client. Requests that are relayed and answered must be
 * sent in the background, since the same test thread has to supply the answer. The cases cover
 * what is answered without the window, the failure forms, time-outs, stop and restart, token
 * changes and the clean-up of a stale connection file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "mcp/endpoint_fixture.h"
#include "mcp/files.h"
#include "mcp/handler.h"
#include "mcp/stale_file.h"

namespace tansel::mcp {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackSocket;

// The innermost doubled braces make `tools` an array holding one object. With one pair fewer it
// would be the object itself, which is not the shape of a listing.
const nlohmann::json kTools = {
    {"tools", {{{"name", "list_books"}, {"inputSchema", {{"type", "object"}}}}}}};
const nlohmann::json kToolResult = {{"content", {{{"type", "text"}, {"text", "two books"}}}}};
const std::string kStopped = "Tansel stopped the assistant connection";

class RelayTest : public EndpointTest {
 protected:
  // Sends the request on a connection of its own and waits for its answer in the background.
  std::future<nlohmann::json> ask(const McpConnectionInfo& info, const std::string& body) {
    // `std::launch::async` is needed: a deferred task would send nothing until `get()`, and the
    // test would wait in `next_request` for a request that was never sent. `info` and `body` are
    // captured by copy because the caller's body is often a temporary that is gone before the
    // thread uses it. A reply that is no JSON throws in the thread and comes out of `get()`.
    return std::async(std::launch::async, [info, body] {
      const auto reply =
          tansel::testing::exchange_once(info.port, post(info.port, info.token, body));
      return nlohmann::json::parse(reply.body);
    });
  }
};

TEST_F(RelayTest, InitializeAnswersTheServerAndAnnouncesTheTrimmedClient) {
  const McpConnectionInfo info = started();
  // Three offered versions are echoed; 1999-01-01 and a missing version both give 2025-11-25. The
  // second name is three non-ASCII bytes and still counts as blank, so trimming has to cover more
  // than ASCII blanks. A blank, empty or absent name becomes "unknown".
  const struct {
    nlohmann::json params;
    std::string version;
    std::string client;
  } cases[] = {
      {{{"protocolVersion", "2025-06-18"}, {"clientInfo", {{"name", " \tClaude\n"}}}},
       "2025-06-18",
       "Claude"},
      {{{"protocolVersion", "2024-11-05"}, {"clientInfo", {{"name", "\xE3\x80\x80"}}}},
       "2024-11-05",
       "unknown"},
      {{{"protocolVersion", "2026-07-28"}, {"clientInfo", {{"name", "b"}}}}, "2026-07-28", "b"},
      {{{"protocolVersion", "1999-01-01"}, {"clientInfo", {{"name", ""}}}},
       "2025-11-25",
       "unknown"},
      {nlohmann::json::object(), "2025-11-25", "unknown"},
  };
  for (const auto& c : cases) {
    const auto answer = rpc(info, call("initialize", c.params));
    const nlohmann::json expected = {{"protocolVersion", c.version},
                                     {"capabilities", {{"tools", nlohmann::json::object()}}},
                                     {"serverInfo", {{"name", "Tansel"}, {"version", "0.3.3"}}},
                                     {"instructions", kInstructions}};
    EXPECT_EQ(answer["result"], expected);
    // Nothing waits here, so the client has to be announced before the reply goes out. `back()`
    // picks this round's entry, as the earlier rounds have left theirs in the list.
    const std::lock_guard guard(ui_->lock);
    EXPECT_EQ(ui_->clients.back(), c.client);
  }
  // Pins the length in bytes, so an edit of the instructions fails here until the number is
  // changed with it.
  EXPECT_EQ(std::string(kInstructions).size(), 273u);
}

TEST_F(RelayTest, DefaultsTable) {
  const McpConnectionInfo info = started();
  const struct {
    std::string method;
    nlohmann::json result;
  } answered[] = {
      {"ping", nlohmann::json::object()},
      {"prompts/list", {{"prompts", nlohmann::json::array()}}},
      {"resources/list", {{"resources", nlohmann::json::array()}}},
      {"resources/templates/list", {{"resourceTemplates", nlohmann::json::array()}}},
      {"completion/complete", {{"completion", {{"values", nlohmann::json::array()}}}}},
  };
  for (const auto& c : answered)
    EXPECT_EQ(rpc(info, call(c.method))["result"], c.result) << c.method;
  // Unsupported methods of the protocol and invented ones are treated alike: JSON-RPC's "method
  // not found" code, with the bare method name as the message. The whole error object is compared,
  // so an added `data` member would fail too.
  for (const std::string method : {"logging/setLevel", "prompts/get", "resources/read", "tasks/get",
                                   "skills/list", "no/such/method"}) {
    const auto answer = rpc(info, call(method));
    EXPECT_EQ(answer["error"], (nlohmann::json{{"code", -32601}, {"message", method}})) << method;
  }
  EXPECT_EQ(rpc(info, call("server/discover"))["result"]["serverInfo"]["name"], "Tansel");
  std::lock_guard guard(ui_->lock);
  EXPECT_TRUE(ui_->requests.empty()) << "nothing of this reaches the window";
}

TEST_F(RelayTest, ListingAndCallsCarryTheirKeysInOrderAndTheAnswerComesBack) {
  const McpConnectionInfo info = started();
  auto listing = ask(info, call("tools/list", {{"cursor", "next"}}));
  const std::string text = next_request_text();
  const nlohmann::json event = nlohmann::json::parse(text);
  // The raw text is compared because parsing would lose the order of the keys. The id is not known
  // beforehand, so it is read from the event and put back into the expected text. The client's
  // `cursor` must not show up in the event, and without an `initialize` the client is "unknown".
  EXPECT_EQ(text, R"({"id":)" + std::to_string(event["id"].get<std::uint64_t>()) +
                      R"(,"kind":"list","client":"unknown"})");
  respond(event["id"], kTools);
  EXPECT_EQ(listing.get()["result"], kTools);

  // The name given here must appear in the events below although `ask` opens a new connection for
  // each call, so the endpoint remembers it beyond one connection.
  rpc(info, call("initialize", {{"clientInfo", {{"name", "Writer's AI"}}}}));
  // The first two rows keep absent and empty arguments apart: a call without `arguments` is
  // relayed without the key, while an empty object is relayed as `{}`.
  const struct {
    nlohmann::json params;
    std::string keys;
  } calls[] = {
      {{{"name", "get_outline"}}, R"("kind":"call","name":"get_outline","client":"Writer's AI"})"},
      {{{"name", "get_outline"}, {"arguments", nlohmann::json::object()}},
       R"("kind":"call","name":"get_outline","arguments":{},"client":"Writer's AI"})"},
      {{{"name", "read_place"}, {"arguments", {{"book", "b1"}}}},
       R"("kind":"call","name":"read_place","arguments":{"book":"b1"},"client":"Writer's AI"})"},
  };
  for (const auto& c : calls) {
    auto answer = ask(info, call("tools/call", c.params));
    const std::string sent_text = next_request_text();
    const nlohmann::json sent = nlohmann::json::parse(sent_text);
    EXPECT_EQ(sent_text,
              R"({"id":)" + std::to_string(sent["id"].get<std::uint64_t>()) + "," + c.keys);
    respond(sent["id"], kToolResult);
    respond(sent["id"], {{"content", nlohmann::json::array()}});  // a second answer is dropped
    EXPECT_EQ(answer.get()["result"], kToolResult);
  }
}

// Calls the front end could not run as the client meant them are answered here, unrelayed.
TEST_F(RelayTest, ACallWithoutANameOrWithArgumentsThatAreNoObjectIsNotRelayed) {
  const McpConnectionInfo info = started();
  // `{1, 2}` becomes a JSON array. Arguments of the wrong type give a JSON-RPC error, whereas a
  // missing name, below, gives an ordinary result marked `isError`.
  const auto invalid = rpc(info, call("tools/call", {{"name", "search"}, {"arguments", {1, 2}}}));
  EXPECT_EQ(invalid["error"]["code"], -32602) << invalid;
  EXPECT_EQ(invalid["error"]["message"], "tools/call `arguments` must be an object");
  // A name that is not a string, such as 7, is handled like no name at all.
  for (const nlohmann::json& params : {nlohmann::json::object(), nlohmann::json{{"name", 7}}}) {
    const auto nameless = rpc(info, call("tools/call", params));
    EXPECT_EQ(nameless["result"]["isError"], true) << nameless;
    EXPECT_EQ(nameless["result"]["content"][0]["text"],
              "Tansel could not answer: tools/call needs a tool `name`");
  }
  // Nothing reached the front end: the next event is the listing asked now.
  auto listing = ask(info, call("tools/list"));
  const nlohmann::json event = next_request();
  EXPECT_EQ(event["kind"], "list");
  respond(event["id"], kTools);
  EXPECT_EQ(listing.get()["result"], kTools);
}

TEST_F(RelayTest, AnswersThatAreNotValidBecomeTheFailureForms) {
  const McpConnectionInfo info = started();
  const std::string not_valid = "Tansel could not answer: the webview's answer is not valid: ";
  auto listing = ask(info, call("tools/list"));
  // This is the form of a tool result, which a listing cannot use because it has no `tools`. What
  // counts as valid depends on the kind of request that is waiting, and a listing reports the
  // failure as a JSON-RPC error.
  respond(next_request()["id"], {{"content", nlohmann::json::array()}, {"isError", true}});
  const auto list_error = listing.get()["error"];
  EXPECT_EQ(list_error["code"], -32603);
  EXPECT_TRUE(list_error["message"].get<std::string>().starts_with(not_valid)) << list_error;
  EXPECT_FALSE(list_error.contains("data"));

  // A result needs `content` or `structuredContent`, so the empty object and the bare string fail.
  // `resultType` may be absent or "complete", but "partial" is refused. The row with `isError` is
  // valid: a refusal by the front end is an answer like the others.
  const struct {
    nlohmann::json answer;
    bool valid;
  } results[] = {
      {nlohmann::json::object(), false},
      {{{"content", nlohmann::json::array()}, {"resultType", "complete"}}, true},
      {{{"content", nlohmann::json::array()}, {"resultType", "partial"}}, false},
      {{{"content", {{{"type", "text"}, {"text", "refused"}}}}, {"isError", true}}, true},
      {{{"structuredContent", {{"a", 1}}}}, true},
      {"text", false},
  };
  for (const auto& c : results) {
    auto answer = ask(info, call("tools/call", {{"name", "search"}}));
    respond(next_request()["id"], c.answer);
    const auto result = answer.get()["result"];
    if (c.valid) {
      // A valid answer has to pass through unchanged, extra members included.
      EXPECT_EQ(result, c.answer);
    } else {
      // For a tool call the failure is a result with `isError` and a text, not a JSON-RPC error as
      // for the listing above.
      EXPECT_EQ(result["isError"], true) << c.answer;
      EXPECT_TRUE(result["content"][0]["text"].get<std::string>().starts_with(not_valid));
      EXPECT_FALSE(result.contains("structuredContent"));
    }
  }
}

TEST_F(RelayTest, NoAnswerInTimeGivesTheTimeOutText) {
  EndpointSettings settings = free_port_settings();
  // Has to be set before the endpoint starts with these settings. Nobody answers the two requests
  // below, so `rpc` can block the test thread here and each one comes back after about 200 ms.
  settings.answer_timeout = std::chrono::milliseconds(200);
  const McpConnectionInfo info = started(settings);
  const auto listed = rpc(info, call("tools/list"));
  EXPECT_EQ(listed["error"],
            (nlohmann::json{{"code", -32603}, {"message", "Tansel did not answer"}}));
  const auto called = rpc(info, call("tools/call", {{"name", "get_stats"}}));
  EXPECT_EQ(called["result"]["isError"], true);
  EXPECT_EQ(called["result"]["content"][0]["text"], "Tansel did not answer");
  const auto late = next_request();
  respond(late["id"], kTools);  // after its time-out: dropped, and still no error
}

TEST_F(RelayTest, AFailedEmitIsTheShellsText) {
  const McpConnectionInfo info = started();
  {
    // The inner block gives up the lock before `rpc`, so it is free while the request is being
    // handled.
    const std::lock_guard guard(ui_->lock);
    ui_->refusal = "the window is gone";
  }
  // The refusal text follows the same "could not answer" prefix that invalid answers get, and for
  // a listing it arrives as the error message.
  EXPECT_EQ(rpc(info, call("tools/list"))["error"]["message"],
            "Tansel could not answer: the window is gone");
}

TEST_F(RelayTest, StopEndsEveryWaiterAndALateAnswerReachesNothingAfterARestart) {
  const McpConnectionInfo info = started();
  auto first = ask(info, call("tools/call", {{"name", "a"}}));
  auto second = ask(info, call("tools/list"));
  auto third = ask(info, call("tools/call", {{"name", "b"}}));
  std::vector<std::uint64_t> ids;
  // Taking all three events first makes sure that each request is already waiting for its answer
  // when the stop comes. Otherwise the stop could overtake one that had not been relayed yet.
  for (int i = 0; i < 3; ++i) ids.push_back(next_request()["id"]);
  run(stop_mcp_server(state_));
  // Both kinds of request carry the same stop text, each in its own failure form: a tool call as
  // an `isError` result, a listing as an error.
  EXPECT_EQ(first.get()["result"]["content"][0]["text"], kStopped);
  EXPECT_EQ(second.get()["error"]["message"], kStopped);
  EXPECT_EQ(third.get()["result"]["isError"], true);

  const McpConnectionInfo again = started();
  auto fresh = ask(again, call("tools/list"));
  const auto event = next_request();
  // Ids must go on rising across a restart. If they began again, a late answer to an old request
  // could match a new waiter. The maximum is taken because three threads sent the requests, so no
  // order among their ids is assumed.
  EXPECT_GT(event["id"].get<std::uint64_t>(), *std::max_element(ids.begin(), ids.end()));
  // The late answers are valid but empty listings, so one that reached the new waiter would show
  // up as a result different from `kTools`.
  for (const auto id : ids) respond(id, {{"tools", nlohmann::json::array()}});
  respond(event["id"], kTools);
  EXPECT_EQ(fresh.get()["result"], kTools) << "the old numbers reached nothing";
}

// Many waiters at once, on new connections and on kept-alive ones, round after round: the
// stop must let every one of their answers out before it ends the connections.
TEST_F(RelayTest, EveryWaiterHearsOfTheStopEvenWhenManyWait) {
  constexpr int kRounds = 12;
  constexpr int kWaiters = 16;
  for (int round = 0; round < kRounds; ++round) {
    const McpConnectionInfo info = started();
    std::vector<std::future<std::optional<nlohmann::json>>> answers;
    for (int i = 0; i < kWaiters; ++i) {
      // The two remainders combine into four kinds: of the waiters 0 to 3, 0 lists on a new
      // connection, 1 lists on a kept-alive one, 2 calls on a new one and 3 calls on a kept-alive
      // one. With 16 waiters each kind occurs four times a round.
      const bool kept_alive = i % 2 == 1;
      const std::string body = call(i % 4 < 2 ? "tools/list" : "tools/call", {{"name", "x"}});
      answers.push_back(std::async(std::launch::async, [info, body, kept_alive] {
        LoopbackSocket socket(info.port);
        if (kept_alive) {
          // Reading the ping's reply first means that the request below is the second one on a
          // connection already in use.
          socket.send_all(post(info.port, info.token, call("ping")));
          if (!socket.read_reply()) return std::optional<nlohmann::json>();
        }
        socket.send_all(post(info.port, info.token, body));
        const auto reply = socket.read_reply();
        if (!reply) return std::optional<nlohmann::json>();
        return std::optional(nlohmann::json::parse(reply->body));
      }));
    }
    // Waits until all 16 requests have been relayed, so the stop meets 16 pending waiters and none
    // that is still connecting.
    for (int i = 0; i < kWaiters; ++i) next_request();
    run(stop_mcp_server(state_));
    for (int i = 0; i < kWaiters; ++i) {
      const auto answer = answers[i].get();
      // An empty optional means that the connection ended without a complete reply, which is what
      // happens if the stop closes a socket before its answer is written.
      ASSERT_TRUE(answer) << "round " << round << ", waiter " << i << ": no reply";
      // Must use the same test on `i` as the choice of method above, since the stop text lies in a
      // different place for each method.
      const auto& text =
          i % 4 < 2 ? (*answer)["error"]["message"] : (*answer)["result"]["content"][0]["text"];
      EXPECT_EQ(text, kStopped) << *answer;
    }
  }
}

TEST_F(RelayTest, StopClosesIdleConnectionsAndCutsOffAnUnfinishedRequest) {
  const McpConnectionInfo info = started();
  LoopbackSocket idle(info.port);
  ASSERT_TRUE(idle.send_all(post(info.port, info.token, call("ping"))));
  // Once the reply has been read, this connection is open with no request on it.
  ASSERT_TRUE(idle.read_reply());
  LoopbackSocket unfinished(info.port);
  const std::string request = post(info.port, info.token, call("tools/list"));
  // The head and half the body: the request is under way and never completes.
  ASSERT_TRUE(unfinished.send_all(request.substr(0, request.size() - 10)));
  // Time for the endpoint to take the head; had it not, the connection is idle and the outcome
  // is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The stop has to finish although one client stays connected and another still owes the last 10
  // bytes of its request; it may wait for neither.
  run(stop_mcp_server(state_));
  EXPECT_FALSE(idle.read_reply());
  EXPECT_FALSE(unfinished.read_reply());
  std::lock_guard guard(ui_->lock);
  // The unfinished listing must not have been relayed.
  EXPECT_TRUE(ui_->requests.empty());
}

TEST_F(RelayTest, ChangingTheTokenRewritesBothFilesAndRefusesTheOldOneOnAnOpenConnection) {
  const McpConnectionInfo info = started();
  // One connection serves all three pings, so the outcomes below differ only by the token and not
  // by a reconnect.
  LoopbackSocket open(info.port);
  ASSERT_TRUE(open.send_all(post(info.port, info.token, call("ping"))));
  EXPECT_EQ(open.read_reply()->status, 200u);

  const auto renewed = run(mcp_regenerate_token(state_, folder_ / "mcp-token"));
  // There are two layers to check: the outer one tells whether the change succeeded, the inner one
  // whether there is a running endpoint to describe.
  ASSERT_TRUE(renewed && *renewed);
  const McpConnectionInfo& now = **renewed;
  EXPECT_NE(now.token, info.token);
  EXPECT_EQ(now.port, info.port);
  EXPECT_EQ(read_mcp_file(folder_ / "mcp.json"), (McpFile{info.port, now.token}));
  EXPECT_EQ(*read_mcp_token(folder_ / "mcp-token"), now.token);

  ASSERT_TRUE(open.send_all(post(info.port, info.token, call("ping"))));
  // The token is checked on each request, not once per connection. The refusal also leaves the
  // connection open, as the next ping on it succeeds with the new token.
  EXPECT_EQ(open.read_reply()->status, 401u);
  ASSERT_TRUE(open.send_all(post(info.port, now.token, call("ping"))));
  EXPECT_EQ(open.read_reply()->status, 200u);
  EXPECT_EQ(run(mcp_info(state_)), now);
}

TEST_F(RelayTest, ChangingTheTokenWithoutAnEndpointWritesTheTokenFileOnly) {
  // Puts a connection file in place that must survive: with no endpoint running there is no port
  // to publish, so only the token file may change.
  ASSERT_TRUE(write_mcp_file(folder_ / "mcp.json", {5, "old"}));
  const auto renewed = run(mcp_regenerate_token(state_, folder_ / "mcp-token"));
  ASSERT_TRUE(renewed);
  EXPECT_EQ(*renewed, std::nullopt);
  EXPECT_EQ(read_mcp_file(folder_ / "mcp.json"), (McpFile{5, "old"}));
  const std::string token = *read_mcp_token(folder_ / "mcp-token");
  // An endpoint started later takes its token from the token file, so a change made while it was
  // stopped is not lost.
  EXPECT_EQ(started().token, token);
}

TEST(McpStaleFile, StartUpKeepsOnlyAFileWhoseListenerIsOurs) {
  asio::io_context context;
  // Port 0 lets the system choose a free port. This acceptor stays open to the end of the test, so
  // `live` has a listener throughout.
  asio::ip::tcp::acceptor listening(context, {asio::ip::address_v4::loopback(), 0});
  const std::uint16_t live = listening.local_endpoint().port();
  std::uint16_t dead;
  {
    // The probe closes at the end of the block, which leaves `dead` as a port that was just free
    // and has no listener.
    asio::ip::tcp::acceptor probe(context, {asio::ip::address_v4::loopback(), 0});
    dead = probe.local_endpoint().port();
  }
  // A file is kept only if it parses as a whole and names a port with a listener. Key order, extra
  // keys and the array form `[port, token]` do not matter. A port given as a string, port 0, a
  // missing token, text after the JSON and an empty file each lead to removal.
  const struct {
    std::optional<std::string> content;
    bool kept;
  } cases[] = {
      {std::nullopt, false},
      {R"({"port":)" + std::to_string(live) + R"(,"token":"t"})", true},
      {R"({"token":"t","port":)" + std::to_string(live) + R"(,"x":[1]})", true},
      {"[" + std::to_string(live) + R"(,"t"])", true},
      {R"({"port":)" + std::to_string(dead) + R"(,"token":"t"})", false},
      {R"({"port":0,"token":"t"})", false},
      {R"({"port":")" + std::to_string(live) + R"(","token":"t"})", false},
      {R"({"port":)" + std::to_string(live) + R"(})", false},
      {R"({"port":)" + std::to_string(live) + R"(,"token":"t"} trailing)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps a file that was rightly kept from being seen by the next
    // one.
    testing::TestFolder folder;
    const fs::path path = folder / "mcp.json";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the check runs. For the first case no file is written, and the clean-up has to cope with
    // that.
    if (c.content) std::ofstream(path) << *c.content;
    remove_stale_mcp_file(path);
    EXPECT_EQ(fs::exists(path), c.kept) << c.content.value_or("(none)");
  }
}

}  // namespace
}  // namespace tansel::mcp
