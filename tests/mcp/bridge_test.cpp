// `tansel --mcp` as an AI client starts it: the real executable, its standard streams in files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "mcp/closed.h"
#include "mcp/endpoint_fixture.h"
#include "mcp/files.h"

namespace tansel::mcp {
namespace {

namespace fs = std::filesystem;

const std::string kEnglish =
    "Tansel is closed, or its AI assistant is switched off: open Tansel and turn it on in "
    "Settings.";
const std::string kFrench =
    "Tansel est ferm\xC3\xA9, ou l'assistant IA y est \xC3\xA9teint : ouvre Tansel et allume-le "
    "dans les "
    "r\xC3\xA9glages.";

struct BridgeRun {
  int exit_code;
  std::string out;
  std::string err;
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the real executable through a shell, with its input, output and errors in the files in, out
// and err of folder_. Each run overwrites them, so a test can make several runs one after another
// but not at once. The live endpoint, where a test needs one, comes from EndpointTest.
class BridgeTest : public EndpointTest {
 protected:
  fs::path data_folder() const { return folder_ / "data" / "com.tansel.desktop"; }

  // The bridge with a clean environment: only its data folder and the given locale variables.
  BridgeRun bridge(const std::string& input, const std::string& locale = "LANG=en_GB.UTF-8") {
    fs::create_directories(data_folder());
    // locale is pasted in as shell words, so it can set several variables, such as "LC_ALL=C
    // LANG=fr_FR.UTF-8".
    return bridge_with("HOME=" + folder_.path().string() +
                           " XDG_DATA_HOME=" + (folder_ / "data").string() + " " + locale,
                       input);
  }

  // The bridge with only `environment`, started in the folder `start_in`.
  BridgeRun bridge_with(const std::string& environment, const std::string& input,
                        const fs::path& start_in = fs::current_path()) {
    std::ofstream(folder_ / "in", std::ios::binary) << input;
    // env -i drops the test runner's own variables, whose locale or data folder could otherwise
    // decide the result. Nothing is quoted, so the paths must hold no spaces. The redirections are
    // opened after the cd, so they have to be absolute paths.
    const std::string command = "cd " + start_in.string() + " && env -i " + environment +
                                " " TANSEL_EXECUTABLE " --mcp <" + (folder_ / "in").string() +
                                " >" + (folder_ / "out").string() + " 2>" +
                                (folder_ / "err").string();
    const int status = std::system(command.c_str());
    return {WEXITSTATUS(status), read_text(folder_ / "out"), read_text(folder_ / "err")};
  }

  void publish(const McpConnectionInfo& info) {
    fs::create_directories(data_folder());
    ASSERT_TRUE(write_mcp_file(data_folder() / "mcp.json", {info.port, info.token}));
  }
};

TEST_F(BridgeTest, WhileClosedItAnswersByItselfInEnglish) {
  const auto run = bridge(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n"
      "\n  \t \n"
      "{\"jsonrpc\":\"2.0\",\"id\":\"r2\",\"method\":\"resources/list\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"tools/list\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
      "\"2025-03-26\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"initialize\",\"params\":{\"protocolVersion\":5}}"
      "\n"
      "{\"jsonrpc\":\"2.0\",\"id\":5,\"result\":{}}\n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "[{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"ping\"}]\n"
      "not json\n"
      "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"ping\"}");
  EXPECT_EQ(run.exit_code, 0);
  // Written out again in TheNoticeFollowsTheLocale, so a change of the reported version has to be
  // made in both places.
  const std::string info = R"("serverInfo":{"name":"Tansel","version":"0.3.3"})";
  // Eight answers in input order, keys sorted. A null id is still an id and gets an answer. A
  // protocolVersion that is a string is repeated, while the number 5 gives 2025-06-18. The object
  // with id 5 has no method and so gets "Method not found"; the notification and the array get no
  // answer.
  EXPECT_EQ(run.out,
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"error\":{\"code\":-32601,\"message\":\"Method not "
            "found\"},\"id\":\"r2\",\"jsonrpc\":\"2.0\"}\n"
            "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"" +
                kEnglish +
                "\",\"type\":\"text\"}],\"isError\":true}}\n"
                "{\"id\":null,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[]}}\n"
                "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
                "\"instructions\":\"" +
                kEnglish + "\",\"protocolVersion\":\"2025-03-26\"," + info + "}}\n" +
                "{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
                "\"instructions\":\"" +
                kEnglish + "\",\"protocolVersion\":\"2025-06-18\"," + info + "}}\n" +
                "{\"error\":{\"code\":-32601,\"message\":\"Method not "
                "found\"},\"id\":5,\"jsonrpc\":\"2.0\"}\n"
                "{\"id\":6,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
  // One line for each message the bridge could not send, and one for the line that is not JSON.
  std::istringstream lines(run.err);
  std::string line;
  int unreachable = 0, not_json = 0;
  while (std::getline(lines, line)) {
    if (line == "mcp bridge: Tansel is not reachable (no mcp.json)") ++unreachable;
    if (line.starts_with("mcp bridge: ignored a line that is not JSON: ")) ++not_json;
  }
  // The eight answered messages plus the notification and the array. Blank lines are not reported,
  // and the line that is not JSON is counted apart.
  EXPECT_EQ(unreachable, 10);
  EXPECT_EQ(not_json, 1);
}

TEST_F(BridgeTest, TheNoticeFollowsTheLocale) {
  const std::string requests =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"initialize\"}\n";
  // The same notice appears in two places, the text of the tool result and the instructions of
  // initialize. The initialize here has no params, which gives 2025-06-18.
  const auto answers = [](const std::string& notice) {
    return "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"" + notice +
           "\",\"type\":\"text\"}],\"isError\":true}}\n"
           "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
           "\"instructions\":\"" +
           notice +
           "\",\"protocolVersion\":\"2025-06-18\",\"serverInfo\":{\"name\":\"Tansel\","
           "\"version\":\"0.3.3\"}}}\n";
  };
  EXPECT_EQ(bridge(requests, "LANG=fr_FR.UTF-8").out, answers(kFrench));
  EXPECT_EQ(bridge(requests, "LC_ALL=C LANG=fr_FR.UTF-8").out, answers(kEnglish));
}

TEST_F(BridgeTest, ALineThatIsNotUtf8EndsTheBridge) {
  // Unlike text that is merely not JSON, bytes that are not UTF-8 stop the loop: the ping with id
  // 2 after them is never answered. The exit code is still 0, as at a normal end of input.
  const auto run = bridge(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n\xFF\xFE\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST_F(BridgeTest, WhileRunningItForwardsToTheEndpoint) {
  const McpConnectionInfo info = started();
  publish(info);
  // The run blocks until the bridge process ends, and the process waits for an answer to
  // tools/list that this test itself has to give. On a single thread the two would wait for each
  // other.
  auto answered = std::async(std::launch::async, [&] {
    return bridge(
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
        "\"2025-06-18\","
        "\"clientInfo\":{\"name\":\"bridged\"}}}\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n");
  });
  const auto event = next_request();
  // The name was given in initialize but comes with the event for tools/list, so the endpoint has
  // recognised the later request as the same client's.
  EXPECT_EQ(event["client"], "bridged");
  respond(event["id"], {{"tools", nlohmann::json::array()}});
  const auto run = answered.get();
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(nlohmann::json::parse(first)["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(second, "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[]}}");
  EXPECT_FALSE(std::getline(lines, third)) << "the notification has no answer";
}

TEST_F(BridgeTest, AWrongTokenReachesTheClientAsTheEndpointsRefusal) {
  const McpConnectionInfo info = started();
  fs::create_directories(data_folder());
  // The port is right and the token has full length but is not the endpoint's, so the request is
  // sent and refused there.
  ASSERT_TRUE(write_mcp_file(data_folder() / "mcp.json", {info.port, std::string(64, '0')}));
  const auto run = bridge("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
  // The null id shows whose answer it is: the bridge's own would carry id 1.
  EXPECT_EQ(run.out,
            "{\"error\":{\"code\":-32000,\"message\":\"Unauthorized: a valid token is "
            "required\"},\"id\":null,"
            "\"jsonrpc\":\"2.0\"}\n");
}

TEST_F(BridgeTest, AConnectionFileInTheCurrentFolderIsNeverUsed) {
  const McpConnectionInfo info = started();
  // A relative XDG_DATA_HOME is no data folder: HOME's is used, which holds no mcp.json,
  // while the folder the bridge starts in holds one for a live endpoint at both places.
  const fs::path here = folder_ / "here";
  fs::create_directories(here / "data" / "com.tansel.desktop");
  ASSERT_TRUE(write_mcp_file(here / "mcp.json", {info.port, info.token}));
  ASSERT_TRUE(
      write_mcp_file(here / "data" / "com.tansel.desktop" / "mcp.json", {info.port, info.token}));
  const auto run = bridge_with("HOME=" + (folder_ / "home").string() + " XDG_DATA_HOME=data LANG=C",
                               "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}\n", here);
  // The empty list is the closed answer: nothing in this test responds to the endpoint's events,
  // so a forwarded tools/list would not end like this.
  EXPECT_EQ(run.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[]}}\n");
  EXPECT_EQ(run.err, "mcp bridge: Tansel is not reachable (no mcp.json)\n");
}

// A client that stops reading ends the bridge through the failed write, never by SIGPIPE.
TEST_F(BridgeTest, AClosedOutputPipeEndsTheBridgeNormally) {
  // No mcp.json is published, so the bridge answers this ping itself, and that answer is the write
  // that fails.
  std::ofstream(folder_ / "in", std::ios::binary)
      << "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
  // The read end is closed before the child starts, so its first write to standard output already
  // fails and the test does not depend on timing.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (folder_ / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The test runner may ignore SIGPIPE itself: the bridge starts with the default action.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  // Without this flag posix_spawn ignores the signal set given above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // Named strings, because envp points into them until posix_spawn returns.
  const std::string home = "HOME=" + folder_.path().string();
  const std::string data = "XDG_DATA_HOME=" + (folder_ / "data").string();
  char* const argv[] = {const_cast<char*>(TANSEL_EXECUTABLE), const_cast<char*>("--mcp"), nullptr};
  char* const envp[] = {const_cast<char*>(home.c_str()), const_cast<char*>(data.c_str()), nullptr};
  pid_t child = 0;
  // Started without a shell, so that waitpid below sees the bridge's own end, whether by signal or
  // by exit code.
  ASSERT_EQ(posix_spawn(&child, TANSEL_EXECUTABLE, &actions, &attributes, argv, envp), 0);
  ::close(pipe_ends[1]);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(McpLocale, EnvironmentTable) {
  using Env = std::map<std::string, std::string>;
  // An empty LC_ALL, or one that is not UTF-8, is passed over in favour of LANG. Of a LANGUAGE
  // list the first entry counts, so fr:en is French and en:fr is not. The value only has to start
  // with fr in either letter case: FR and french match, f and br_FR do not.
  const struct {
    Env env;
    bool french;
  } cases[] = {
      {{{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}}, true},
      {{{"LANGUAGE", "fr:en"}}, true},
      {{{"LANGUAGE", "en:fr"}}, false},
      {{{"LANG", "FR"}}, true},
      {{{"LANG", "f"}}, false},
      {{{"LANG", "french"}}, true},
      {{{"LC_MESSAGES", "fr_CA"}, {"LANG", "en_US"}}, true},
      {{{"LANG", "br_FR"}}, false},
      {{{"LC_ALL", "\xFF"}, {"LANG", "fr"}}, true},
  };
  for (const auto& c : cases) {
    // Keeps unset apart from empty: a missing key gives nullopt, while LC_ALL in the second row
    // gives an empty string.
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    // The path is meant to name no file, so that the test machine's own default locale cannot
    // decide a row.
    EXPECT_EQ(system_prefers_french(lookup, "/nonexistent"), c.french);
  }
}

TEST(McpLocale, WithNoVariableTheDefaultLocaleFileDecides) {
  testing::TestFolder folder;
  const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  // Quotes are taken off, LC_MESSAGES goes before LANG as it does in the environment, and a line
  // behind # is skipped.
  const struct {
    std::string file;
    bool french;
  } cases[] = {
      {"LANG=fr_FR.UTF-8\n", true},
      {"LANG=\"fr_CA.UTF-8\"\n", true},
      {"LANG=en_GB.UTF-8\nLC_MESSAGES=fr_FR.UTF-8\n", true},
      {"LANG=en_GB.UTF-8\n", false},
      {"# LANG=fr\n", false},
  };
  for (const auto& c : cases) {
    std::ofstream(folder / "locale") << c.file;
    EXPECT_EQ(system_prefers_french(none, folder / "locale"), c.french) << c.file;
  }
  EXPECT_FALSE(system_prefers_french(none, folder / "missing"));
}

}  // namespace
}  // namespace tansel::mcp
