// Saving and re-reading a book of a 50 MB snapshot with a few carried entries, against writing
// and reading the same bytes as a plain file in the same run. Prints the ratio; the goal is at
// most 1.5.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "core/atomic_file.h"
#include "library/book_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace tansel;
using namespace tansel::library;

// 50 << 20 is 52,428,800 bytes, that is 50 MiB.
constexpr std::size_t kSnapshotBytes = 50 << 20;
// An odd count gives the median a true middle: with 7 sorted times it takes index 3, which has
// three on either side.
constexpr int kRounds = 7;

// The same seed gives the same bytes on each run, so runs stay comparable. Random bytes also leave
// compression next to nothing to gain.
Bytes random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

void must(const Result<void>& result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s: %s\n", what, result.error().display().c_str());
    std::exit(1);
  }
}

// read may hand over fewer bytes than asked, so the loop goes on from `done` until the size taken
// at the start is reached. An end of file before that ends the run.
Bytes read_plain(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Bytes bytes(fs::file_size(path));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) std::exit(1);
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's list in round order. The list must not be empty; an
// even count gives the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const char* base = std::getenv("TANSEL_BENCH_DIR");
  // The temporary path behind c_str() lives until the end of this whole expression, by which time
  // fs::path has copied the text. The process id keeps runs at the same time apart.
  const fs::path folder = fs::path(base != nullptr ? base : fs::temp_directory_path().c_str()) /
                          ("tansel-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path book = folder / "Bench.tansel";
  const fs::path plain = folder / "bench.bin";

  const Bytes snapshot = random_bytes(kSnapshotBytes, 1);
  const Bytes journal_a = random_bytes(200'000, 2);
  const Bytes journal_b = random_bytes(300'000, 3);
  const Manifest manifest{1, "0b9e6c52-4a57-4f0e-9c3a-8d1f2e3a4b5c", "Bench", {}};
  // The carried entries: two journals of other computers and a foreign deflated note.
  const std::string note(100'000, 'n');
  const NamedEntry named[] = {{"journals/a.loro", journal_a}, {"journals/b.loro", journal_b}};
  // This save has to come before the rounds: the timed saves name no journals themselves, so these
  // two must already be in the book.
  must(write_book_archive(book, manifest, snapshot, named, false), "first save");
  const ArchiveEntry foreign[] = {
      {"notes/x.txt", {reinterpret_cast<const std::uint8_t*>(note.data()), note.size()}, false}};
  CarryOptions carry;
  carry.keep_entry = [](std::string_view) { return true; };
  must(write_archive_atomic(book, foreign, carry), "foreign entry");
  const Bytes again = random_bytes(kSnapshotBytes, 4);

  std::vector<double> archive_times;
  std::vector<double> plain_times;
  for (int round = 0; round < kRounds; ++round) {
    // Rounds 0, 2, 4 and 6 write one snapshot and rounds 1, 3 and 5 the other, so from round 1 on
    // each save replaces different bytes of equal size.
    const Bytes& bytes = round % 2 == 0 ? snapshot : again;
    // Saving and reading back are timed together, as on the plain side below. The check compares
    // sizes only, so a content comparison adds nothing to the time.
    archive_times.push_back(seconds_of([&] {
      must(write_book_archive(book, manifest, bytes, {}, false), "save");
      const auto read = read_book_snapshot(book);
      if (!read || read->snapshot.size() != bytes.size()) std::exit(1);
    }));
    plain_times.push_back(seconds_of([&] {
      must(write_atomic(plain, bytes), "plain write");
      if (read_plain(plain).size() != bytes.size()) std::exit(1);
    }));
  }
  fs::remove_all(folder);

  const double archive = median(archive_times);
  const double plain_file = median(plain_times);
  std::printf("book save and read: %.1f ms; plain file write and read: %.1f ms\n", archive * 1e3,
              plain_file * 1e3);
  std::printf("ratio %.2f (goal: at most 1.50)\n", archive / plain_file);
  return 0;
}
