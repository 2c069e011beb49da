// The shared states that the start-up registers for the commands.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

namespace tansel::app {

// The files named on the command line at launch, each exactly as given, in command-line order,
// until the front end takes them.
struct PendingOpen {
  std::mutex lock;
  std::vector<std::filesystem::path> books;
  std::vector<std::filesystem::path> documents;
};

// Serialises every read-modify-write of identity.json; it guards no data of its own.
struct IdentityState {
  std::mutex lock;
};

}  // namespace tansel::app
