#include "platform/loopback_owner.h"

#include <fmt/format.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tansel::platform {

bool loopback_listener_is_ours(std::uint16_t port) {
  // The kernel's table writes 127.0.0.1 in host byte order: 0100007F on this machine's kind.
  const std::string local = fmt::format("0100007F:{:04X}", port);
  constexpr std::string_view kListen = "0A";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits;
    unsigned long uid = 0;
    if (!(fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid)) {
      continue;
    }
    if (address == local && state == kListen && uid == ::getuid()) return true;
  }
  return false;
}

}  // namespace tansel::platform
