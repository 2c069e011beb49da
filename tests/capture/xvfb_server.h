// A private Xvfb for one test: started on a free display, named in DISPLAY while it runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tansel::capture {

// DISPLAY set to `value` for the guard's lifetime, then put back as it was.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& value);
  ~ScopedDisplay();
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  std::optional<std::string> previous_;
};

class XvfbServer {
 public:
  // `screen` as Xvfb takes it, e.g. "3200x1080x24". Fails the test when Xvfb does not start.
  explicit XvfbServer(const std::string& screen);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool started() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::optional<ScopedDisplay> named_;
};

}  // namespace tansel::capture
