// Puts the recording stand-in of the file manager (tests/fixtures/reveal/xdg-open) first on
// PATH for the test's process and reads back what each start of it received.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/test_folder.h"

namespace tansel::testing {

class RevealRecorder {
 public:
  // With `stand_in` false, PATH holds only an empty folder: no file manager can be found.
  explicit RevealRecorder(bool stand_in = true) {
    const char* path = ::getenv("PATH");
    old_path_ = path == nullptr ? "" : path;
    std::filesystem::create_directories(folder_ / "empty");
    const std::string path_value = stand_in ? std::string(TANSEL_FIXTURES) + "/reveal:" + old_path_
                                            : (folder_ / "empty").string();
    ::setenv("PATH", path_value.c_str(), 1);
    ::setenv("TANSEL_REVEAL_RECORD", folder_.path().c_str(), 1);
  }
  ~RevealRecorder() { ::setenv("PATH", old_path_.c_str(), 1); }
  RevealRecorder(const RevealRecorder&) = delete;
  RevealRecorder& operator=(const RevealRecorder&) = delete;

  using Arguments = std::vector<std::string>;

  // The argument lists received so far, sorted.
  std::vector<Arguments> calls() const {
    std::vector<Arguments> out;
    for (const auto& item : std::filesystem::directory_iterator(folder_.path())) {
      if (item.path().filename().string().rfind("call-", 0) != 0) continue;
      const std::string bytes = read_file(item.path());
      Arguments arguments;
      for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
      }
      out.push_back(std::move(arguments));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Waits (generously, for a loaded machine) until `count` starts have been recorded.
  std::vector<Arguments> wait_for_calls(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<Arguments> seen = calls();
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = calls();
    }
    return seen;
  }

 private:
  TestFolder folder_;
  std::string old_path_;
};

// The processes whose parent is this one, zombies included.
inline std::vector<int> child_processes() {
  std::vector<int> children;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    try {
      stat = read_file(entry.path() / "stat");
    } catch (const std::exception&) {
      continue;  // the process ended meanwhile
    }
    // pid (name) state ppid ...; the name may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 3 >= stat.size()) continue;
    const std::size_t ppid_at = stat.find(' ', close + 3);
    if (ppid_at == std::string::npos) continue;
    if (stat.compare(ppid_at + 1, self.size() + 1, self + " ") == 0) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

// Standard error sent to a file for as long as this lives, so that lines written by other
// threads can be waited for.
class StderrFile {
 public:
  StderrFile() : saved_(::dup(2)) {
    const int file = ::open((folder_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(file, 2);
    ::close(file);
  }
  ~StderrFile() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StderrFile(const StderrFile&) = delete;
  StderrFile& operator=(const StderrFile&) = delete;

  std::string text() const { return read_file(folder_ / "stderr"); }

  // Waits (generously) until the text holds `lines` line ends.
  std::string wait_for_lines(std::size_t lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string seen = text();
    while (static_cast<std::size_t>(std::count(seen.begin(), seen.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = text();
    }
    return seen;
  }

 private:
  TestFolder folder_;
  int saved_;
};

}  // namespace tansel::testing
