/*
 * Runs a private X server as a child process and names it in DISPLAY until the object goes. The
 * child reports its display number through a pipe, and the constructor waits for it, so a started
 * server is ready for connections.
 */
#include "xvfb_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tansel::capture {

ScopedDisplay::ScopedDisplay(const std::string& value) {
  if (const char* previous = std::getenv("DISPLAY")) previous_ = previous;
  ::setenv("DISPLAY", value.c_str(), 1);
}

ScopedDisplay::~ScopedDisplay() {
  if (previous_) {
    ::setenv("DISPLAY", previous_->c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

XvfbServer::XvfbServer(const std::string& screen) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    const std::string fd = std::to_string(pipe_ends[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // Xvfb writes its display number and a line break once it accepts connections.
  std::string number;
  char c = 0;
  while (pid_ > 0 && ::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_ends[0]);
  // A child that ends without a number, as when Xvfb is not installed, closes the pipe; display_
  // stays empty and started() answers false.
  if (number.empty()) return;
  display_ = ":" + number;
  named_.emplace(display_);
}

XvfbServer::~XvfbServer() {
  // DISPLAY is put back before the server it names is stopped.
  named_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace tansel::capture
