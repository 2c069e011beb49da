/*
 * Carries an update through check, download and install, in that order. A check stores the newer
 * release in found_, a download puts its package in verified_ once the signature holds, and an
 * install writes those bytes over the program and clears both. mutex_ guards the two fields but is
 * not held during network transfers; jobs_mutex_ guards the list of background threads.
 */
#include "updater/updater.h"

#include <fmt/format.h>

#include <string_view>

#include "core/atomic_file.h"
#include "updater/http_fetch.h"
#include "updater/minisign.h"
#include "updater/version.h"

namespace tansel::updater {

namespace {

constexpr std::size_t kMaxDescription = 1024 * 1024;
constexpr std::size_t kMaxPackage = std::size_t{512} * 1024 * 1024;

}  // namespace

void to_json(nlohmann::json& json, const Offer& offer) {
  json = nlohmann::json{{"version", offer.version},
                        {"currentVersion", offer.current_version},
                        {"body", offer.notes ? nlohmann::json(*offer.notes) : nlohmann::json()},
                        {"date", offer.date}};
}

Updater::Updater(UpdaterConfig config, std::string current_version, std::filesystem::path program)
    : config_(std::move(config)),
      current_version_(std::move(current_version)),
      program_(std::move(program)) {}

Updater::~Updater() {
  const std::lock_guard lock(jobs_mutex_);
  // Destroying a jthread waits for its job to return. The jobs get no stop token, so one that
  // still runs is finished first.
  jobs_.clear();  // joins
}

void Updater::run_in_background(std::function<void()> job) {
  const std::lock_guard lock(jobs_mutex_);
  // Finished jobs are joined here, so the list holds only the few that still run.
  std::erase_if(jobs_, [](const Job& running) { return running.done->load(); });
  // The flag is shared because the thread sets it while Job values may move within the vector. It
  // is set last, so joining a finished job hardly waits. A job must not throw: an exception
  // leaving a thread ends the program.
  auto done = std::make_shared<std::atomic<bool>>(false);
  jobs_.push_back(Job{done, std::jthread([job = std::move(job), done] {
                        job();
                        done->store(true);
                      })});
}

Result<std::optional<Offer>> Updater::check() {
  const FetchLimits limits{kMaxDescription, config_.allow_plain_http};
  std::optional<AppError> last_failure;
  for (const auto& endpoint : config_.endpoints) {
    auto answer = fetch(endpoint, limits);
    if (!answer) {
      last_failure = answer.error();
      // A failed fetch moves on to the next endpoint, whereas a description that arrives but
      // cannot be read ends the check.
      continue;
    }
    auto release = read_release(
        std::string_view(reinterpret_cast<const char*>(answer->data()), answer->size()));
    if (!release) return fail(release.error());
    const std::lock_guard lock(mutex_);
    if (!is_newer_version(release->version, current_version_)) {
      // Forgets an earlier find, so a later download does not fetch it.
      found_.reset();
      return std::optional<Offer>{};
    }
    Offer offer{release->version, current_version_, release->notes, release->date};
    found_ = std::move(*release);
    return std::optional<Offer>{std::move(offer)};
  }
  if (last_failure) return fail(*last_failure);
  return fail(AppError::io("no update endpoint is configured"));
}

Result<void> Updater::download() {
  std::optional<Release> release;
  {
    const std::lock_guard lock(mutex_);
    release = found_;
  }
  if (!release) return fail(AppError::io("no update was found to download"));
  // Read before the fetch, so an unusable key fails before up to 512 MiB are loaded.
  const auto key = read_public_key(config_.pubkey);
  if (!key) return fail(key.error());
  auto package = fetch(release->url, FetchLimits{kMaxPackage, config_.allow_plain_http});
  if (!package) return fail(package.error());
  if (auto checked = verify_signature(*key, release->signature, *package); !checked) {
    return fail(checked.error());
  }
  const std::lock_guard lock(mutex_);
  verified_ = Verified{release->version, std::move(*package)};
  return {};
}

Result<void> Updater::install() {
  const std::lock_guard lock(mutex_);
  if (!verified_) return fail(AppError::io("no verified update to install"));
  std::error_code error;
  const auto mode = std::filesystem::status(program_, error).permissions();
  if (error) return fail(AppError::io(error));
  auto writer = AtomicWriter::create(program_);
  if (!writer) return fail(writer.error());
  if (auto written = writer->write(verified_->bytes); !written) return fail(written.error());
  // Set before the rename, so the program is never in place without its execute permission.
  std::filesystem::permissions(writing_path(program_), mode, error);
  if (error) return fail(AppError::io(error));
  if (auto committed = writer->commit(); !committed) return fail(committed.error());
  // Cleared after the commit alone, so a failed install can be tried again without a new download.
  verified_.reset();
  found_.reset();
  return {};
}

}  // namespace tansel::updater
