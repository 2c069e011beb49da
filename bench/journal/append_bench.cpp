// Appends per second of 200-byte updates through the journal, each flushed to disk, against a
// bare write + fdatasync loop on one open file, measured in the same run on the same folder.
//
//   journal_append_bench [folder] [appends per round] [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/commands.h"
#include "journal/entries.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t update_size = 200;

double per_second(std::size_t count, Clock::duration elapsed) {
  return static_cast<double>(count) / std::chrono::duration<double>(elapsed).count();
}

// The floor: the same bytes written and flushed on a file kept open, with no checks.
double bare_write_rate(const fs::path& file, std::size_t count) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror("open");
    std::exit(1);
  }
  const tansel::Bytes update(update_size, 0x61);
  const auto entry = tansel::journal::encode_journal_entry(update).value();
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    if (::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size()) ||
        ::fdatasync(fd) != 0) {
      std::perror("write");
      std::exit(1);
    }
  }
  const auto elapsed = Clock::now() - start;
  ::close(fd);
  return per_second(count, elapsed);
}

double journal_rate(const fs::path& folder, const std::string& id, std::size_t count) {
  const tansel::Bytes update(update_size, 0x61);
  // The command as the dispatch runs it, with the book's lock.
  tansel::journal::BookLocks locks;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    if (auto appended = tansel::journal::journal_append(locks, folder, id, update); !appended) {
      std::fprintf(stderr, "journal_append_bench: %s\n", appended.error().display().c_str());
      std::exit(1);
    }
  }
  return per_second(count, Clock::now() - start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::size_t count = argc > 2 ? std::stoul(argv[2]) : 250;
  const int rounds = argc > 3 ? std::stoi(argv[3]) : 41;
  const fs::path folder = base / ("tansel-journal-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  // Short rounds side by side, each side first in every other round, so that a slow spell of
  // the shared disk weighs on both alike.
  std::vector<double> bare, journal, ratios;
  for (int round = 0; round < rounds; ++round) {
    const std::string id = "round-" + std::to_string(round);
    if (round % 2 == 0) bare.push_back(bare_write_rate(folder / (id + ".bare"), count));
    journal.push_back(journal_rate(folder, id, count));
    if (round % 2 == 1) bare.push_back(bare_write_rate(folder / (id + ".bare"), count));
    ratios.push_back(journal.back() / bare.back());
  }
  fs::remove_all(folder);

  const double ratio = median(ratios);
  std::printf("folder %s, %zu appends of %zu bytes per round, %d rounds (medians)\n", base.c_str(),
              count, update_size, rounds);
  std::printf("bare write+fdatasync: %.0f appends/s\n", median(bare));
  std::printf("journal_append:       %.0f appends/s\n", median(journal));
  std::printf("ratio %.3f (target at least 0.9): %s\n", ratio, ratio >= 0.9 ? "met" : "missed");
  return 0;
}
