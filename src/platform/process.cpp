/*
 * Starts threads and child programs, and reads the executable's own path. spawn_detached builds an
 * argument array, spawns with the settings held by SpawnSetup, and hands the child's pid to a
 * thread from start_thread that reaps it. Failure to create that thread therefore ends the program
 * even though the child is already running.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace tansel::platform {

std::thread start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

namespace {

// The file actions and attributes of one spawn, released on every path out.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    // Only the standard streams reach the child: no descriptor of ours (the library's files,
    // the notification service, sockets) leaks into a program that outlives us.
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    ::posix_spawnattr_init(&attributes_);
    // A child inherits the caller's blocked signals unless a mask is set; the empty one leaves
    // none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  // A copy would destroy the same spawn objects twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

Result<void> spawn_detached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail(AppError::bad_request("no program to start"));
  // posix_spawnp takes non-const char pointers, so they point into this copy, which must stay
  // unchanged until the spawn returns. The array ends in null: {"xdg-open", "/a"} gives three
  // entries.
  std::vector<std::string> owned = arguments;
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const SpawnSetup setup;
  pid_t child = 0;
  const int status =
      ::posix_spawnp(&child, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (status != 0) return fail(AppError::io_errno(status));
  start_thread([child] {
    int ignored = 0;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace tansel::platform
