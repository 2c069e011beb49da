// The updater of the window shell: asks the update endpoint for a newer release, downloads its
// package and checks its signature, and writes a verified package over the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app_error.h"
#include "updater/release.h"

namespace tansel::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  // The base64 of the minisign public-key file that signs the packages.
  std::string pubkey;
  // Plain HTTP endpoints and packages: only a test build's loopback server sets it.
  bool allow_plain_http = false;
};

// What a check found, as the page receives it.
struct Offer {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::string date;
};

void to_json(nlohmann::json& json, const Offer& offer);

class Updater {
 public:
  Updater(UpdaterConfig config, std::string current_version, std::filesystem::path program);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Blocking: the newer release of the first endpoint that answers, none when it is not newer.
  Result<std::optional<Offer>> check();
  // Blocking: fetches the package of the release found and keeps it only when its signature
  // holds.
  Result<void> download();
  // Writes the verified package beside the program, flushes it and renames it over the
  // program, keeping its mode. Nothing is written without a verified package.
  Result<void> install();

  // Runs blocking work on a thread of its own; the updater waits for it before it goes.
  void run_in_background(std::function<void()> job);

 private:
  struct Verified {
    std::string version;
    std::vector<std::uint8_t> bytes;
  };

  const UpdaterConfig config_;
  const std::string current_version_;
  const std::filesystem::path program_;
  std::mutex mutex_;
  std::optional<Release> found_;
  std::optional<Verified> verified_;
  struct Job {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex jobs_mutex_;
  std::vector<Job> jobs_;
};

}  // namespace tansel::updater
