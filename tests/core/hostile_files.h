// Entries a damaged disk or another local user can leave in the place of a data file, and a
// guard that turns a reader waiting forever on one of them into a test failure.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "core/test_folder.h"

namespace tansel::testing {

enum class Hostile { NamedPipe, Folder, LinkToDevZero, Huge, LinkToFile };

struct HostileCase {
  const char* name;
  Hostile kind;
};

inline constexpr HostileCase kHostileCases[] = {
    {"NamedPipe", Hostile::NamedPipe},         {"Folder", Hostile::Folder},
    {"LinkToDevZero", Hostile::LinkToDevZero}, {"Huge", Hostile::Huge},
    {"LinkToFile", Hostile::LinkToFile},
};

inline std::string hostile_case_name(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.name;
}

// 300 MB, sparse, so it costs no disk.
inline constexpr off_t kHugeBytes = 300'000'000;

// Puts the entry at `path`. A link to a file leads to `outside/<name>`, which holds `content`
// (a readable record of the kind, so that only the link itself can make it refused).
inline void plant(Hostile kind, const std::filesystem::path& path,
                  const std::filesystem::path& outside, const std::string& content = "{}") {
  switch (kind) {
    case Hostile::NamedPipe:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      return;
    case Hostile::Folder:
      std::filesystem::create_directory(path);
      write_file(path / "inside", "kept");
      return;
    case Hostile::LinkToDevZero:
      std::filesystem::create_symlink("/dev/zero", path);
      return;
    case Hostile::Huge: {
      write_file(path, content);
      if (::truncate(path.c_str(), kHugeBytes) != 0) throw std::runtime_error("truncate failed");
      return;
    }
    case Hostile::LinkToFile: {
      const auto real = outside / path.filename();
      write_file(real, content);
      std::filesystem::create_symlink(real, path);
      return;
    }
  }
}

// Runs `call` on a thread of its own and answers its result, or nothing when it is still
// waiting after a few seconds: the test fails, and the named pipe at `pipe` is opened and
// closed once, so that the waiting open is let go and the test program can end.
template <class Call>
auto within_deadline(const std::filesystem::path& pipe, Call call)
    -> std::optional<decltype(call())> {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    return running.get();
  }
  ADD_FAILURE() << "the reader still waits on " << pipe << " after 5 s";
  // A writer let go finds no reader: its write fails rather than killing the test program.
  std::signal(SIGPIPE, SIG_IGN);
  const int both = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  if (both >= 0) ::close(both);
  running.wait();
  return std::nullopt;
}

}  // namespace tansel::testing
