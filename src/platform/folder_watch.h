// Change notifications for the direct content of one folder (not its sub-folders).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "core/app_error.h"

namespace tansel::platform {

// Called on the watch's own thread with the path of an entry of the folder that was created,
// written, closed after writing, changed in its metadata, renamed (old and new name each) or
// removed, or with an error of the notification service. Mere reads never arrive. The folder's
// own path arrives for a change of the folder itself: when it is deleted or moved away, and
// again when a folder of its name is back, which the watch then follows.
using FolderChangeHandler = std::function<void(const Result<std::filesystem::path>&)>;

class FolderWatch {
 public:
  // Watches `folder` until the watch is dropped; Io when the folder cannot be watched.
  static Result<std::unique_ptr<FolderWatch>> start(const std::filesystem::path& folder,
                                                    FolderChangeHandler handler);

  // Stops the watch's thread; the handler is not called once this has returned.
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  struct Impl;

 private:
  explicit FolderWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tansel::platform
