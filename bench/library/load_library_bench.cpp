// load_library over a folder of many small books and over one of fewer large books, against a
// bare loop that lists the folder, opens each book file and reads its manifest.json entry,
// measured in the same run on the same files.
//
//   library_load_bench [folder] [rounds] [small books] [large books] [large MiB]
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ids.h"
#include "library/book_archive.h"
#include "library/library_index.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tansel::library::Manifest;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "library_load_bench: %s\n", what.c_str());
  std::exit(1);
}

// Books as the front end makes them: a manifest with its usual keys and a snapshot.
void make_books(const fs::path& folder, std::size_t count, std::size_t snapshot_bytes) {
  fs::create_directories(folder);
  tansel::Bytes snapshot(snapshot_bytes);
  unsigned state = 12345;
  for (auto& byte : snapshot)
    byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 16);
  for (std::size_t i = 0; i < count; ++i) {
    Manifest manifest{1, tansel::new_id(), "Book " + std::to_string(i), {}};
    manifest.other["schema"] = 3;
    manifest.other["words"] = 41'250;
    manifest.other["createdAt"] = "2025-01-01T09:00:00.000Z";
    manifest.other["updatedAt"] = "2025-03-01T10:00:00.120Z";
    manifest.other["lastSentence"] = "She closed the door and the house was quiet again.";
    manifest.other["writtenBy"] = {{"app", "0.1.0"}, {"schema", 3}};
    const fs::path path = folder / ("Book " + std::to_string(i) + ".tansel");
    if (auto made = tansel::library::create_book_archive(path, manifest, snapshot); !made) {
      die(made.error().display());
    }
  }
}

// The floor: list the folder, open each book file and read its manifest entry whole.
std::size_t bare_loop(const fs::path& folder) {
  std::size_t bytes = 0;
  std::vector<char> buffer(1 << 16);
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.path().extension() != ".tansel") continue;
    int error = 0;
    zip_t* archive = zip_open(item.path().c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) die("cannot open " + item.path().string());
    zip_file_t* manifest = zip_fopen(archive, "manifest.json", 0);
    if (manifest == nullptr) die("no manifest in " + item.path().string());
    for (zip_int64_t got; (got = zip_fread(manifest, buffer.data(), buffer.size())) > 0;) {
      bytes += static_cast<std::size_t>(got);
    }
    zip_fclose(manifest);
    zip_discard(archive);
  }
  return bytes;
}

double seconds_of(const auto& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Alternates which side runs first, so that a slow spell of the shared disk weighs on both.
void measure(const char* label, const fs::path& folder, const fs::path& index, std::size_t books,
             int rounds) {
  // The first load writes library.json; the measured ones start from it, as a start-up does.
  if (auto first = tansel::library::load_library(folder, index); !first) {
    die(first.error().display());
  } else if (first->books.size() != books) {
    die("the library holds " + std::to_string(first->books.size()) + " books");
  }
  std::vector<double> bare, load, ratios;
  const auto load_once = [&] {
    if (auto library = tansel::library::load_library(folder, index); !library) {
      die(library.error().display());
    }
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) bare.push_back(seconds_of([&] { bare_loop(folder); }));
    load.push_back(seconds_of(load_once));
    if (round % 2 == 1) bare.push_back(seconds_of([&] { bare_loop(folder); }));
    ratios.push_back(load.back() / bare.back());
  }
  const double ratio = median(ratios);
  std::printf("%s: bare loop %.1f ms, load_library %.1f ms, ratio %.3f (target at most 1.3): %s\n",
              label, median(bare) * 1e3, median(load) * 1e3, ratio,
              ratio <= 1.3 ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 15;
  const std::size_t small_books = argc > 3 ? std::stoul(argv[3]) : 1000;
  const std::size_t large_books = argc > 4 ? std::stoul(argv[4]) : 100;
  const std::size_t large_mib = argc > 5 ? std::stoul(argv[5]) : 20;
  const fs::path folder = base / ("tansel-library-bench-" + std::to_string(::getpid()));

  make_books(folder / "small", small_books, 4096);
  make_books(folder / "large", large_books, large_mib << 20);
  // The reads run side by side, so a busy machine narrows the gap to the one-thread bare loop.
  double load[1] = {0};
  ::getloadavg(load, 1);
  std::printf("folder %s, %d rounds (medians), load average %.1f on %u cores\n", base.c_str(),
              rounds, load[0], std::thread::hardware_concurrency());
  measure((std::to_string(small_books) + " books of 4 KiB").c_str(), folder / "small",
          folder / "data-small" / "library.json", small_books, rounds);
  measure((std::to_string(large_books) + " books of " + std::to_string(large_mib) + " MiB").c_str(),
          folder / "large", folder / "data-large" / "library.json", large_books, rounds);
  fs::remove_all(folder);
  return 0;
}
