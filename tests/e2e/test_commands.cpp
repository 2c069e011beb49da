// The program with a few test-only commands before the dispatcher, for the end-to-end tests of
// the command channel. Each answers from a thread of its own, as a command's task does.
#include <cstdlib>
#include <thread>

#include "app/entry.h"
#include "shell/app_handle.h"
#include "shell/call.h"

namespace {

using tansel::shell::Call;

std::string hex(const tansel::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// test_describe: what reached the entry. test_echo_bytes: the raw body back as raw bytes.
// test_fail: an AppError. test_emit: sends {event, payload} to the page as an event.
bool test_commands(Call& call) {
  if (call.name == "test_describe") {
    std::thread([call = std::move(call)] {
      nlohmann::json description = {{"headers", call.headers}, {"window", call.window}};
      if (call.is_raw()) {
        description["raw"] = hex(*call.raw_body());
      } else {
        description["args"] = *call.json_args();
      }
      call.resolver.json(description);
    }).detach();
    return true;
  }
  if (call.name == "test_echo_bytes") {
    std::thread([call = std::move(call)] {
      call.resolver.bytes(call.is_raw() ? *call.raw_body() : tansel::Bytes{});
    }).detach();
    return true;
  }
  if (call.name == "test_fail") {
    std::thread([call = std::move(call)] {
      call.resolver.fail(tansel::AppError::bad_request("message too short"));
    }).detach();
    return true;
  }
  if (call.name == "test_emit" && call.json_args() != nullptr) {
    std::thread([call = std::move(call)] {
      const auto& args = *call.json_args();
      call.app->emit(args.value("event", ""), args.value("payload", nlohmann::json()));
      call.resolver.json(nullptr);
    }).detach();
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The feedback goes to a loopback stub of the test's when it names one.
  return tansel::app::bin_main(argc, argv, test_commands, [](tansel::shell::ShellConfig& config) {
    if (const char* address = std::getenv("TANSEL_FEEDBACK_ADDRESS")) {
      config.feedback_address = address;
    }
  });
}
