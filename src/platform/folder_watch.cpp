#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/process.h"

namespace tansel::platform {

namespace fs = std::filesystem;

namespace {

// Every change of the folder's entries and of the folder itself; opening, reading and closing
// without writing are left out, so reads by other programs never cost a wake-up.
constexpr std::uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                      IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What is watched while the folder is gone: the creation of entries in its nearest existing
// ancestor, and that ancestor's own removal.
constexpr std::uint32_t kReturnMask =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

struct FolderWatch::Impl {
  Impl(fs::path watched, FolderChangeHandler on_change, int notify_fd, int stop_fd, int watch)
      : folder(std::move(watched)),
        handler(std::move(on_change)),
        notify(notify_fd),
        stop(stop_fd),
        folder_watch(watch) {}

  void drop_watch(int& watch) {
    if (watch >= 0) ::inotify_rm_watch(notify.get(), watch);
    watch = -1;
  }

  // The folder was deleted or moved away: say so, then wait for it to come back.
  void lose_folder() {
    drop_watch(folder_watch);
    handler(folder);
    follow_folder();
  }

  // Watches the folder again when it exists, and says so; else watches its nearest existing
  // ancestor until something appears there. False when nothing can be watched any more.
  bool follow_folder() {
    for (;;) {
      const int watch = ::inotify_add_watch(notify.get(), folder.c_str(), kChangeMask);
      if (watch >= 0) {
        drop_watch(return_watch);
        folder_watch = watch;
        handler(folder);
        return true;
      }
      fs::path ancestor = folder.parent_path();
      while (ancestor.has_relative_path() && !is_folder(ancestor))
        ancestor = ancestor.parent_path();
      drop_watch(return_watch);
      return_watch = ::inotify_add_watch(notify.get(), ancestor.c_str(), kReturnMask);
      if (return_watch < 0) {
        handler(fail(AppError::io(ancestor.string() + ": " + std::strerror(errno))));
        return false;
      }
      // The folder may have come back before the ancestor was watched.
      if (!is_folder(folder)) return true;
    }
  }

  void on_event(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      // Changes were lost: the receiver must look at the folder as a whole.
      handler(fail(AppError::io("change notifications were lost")));
      return;
    }
    if (event.wd == folder_watch) {
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        lose_folder();
      } else {
        handler(event.len > 0 ? folder / event.name : folder);
      }
    } else if (event.wd == return_watch && return_watch >= 0) {
      follow_folder();
    }
  }

  // Delivers every event waiting on the descriptor; false when the service failed for good.
  bool deliver_pending() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
      const ssize_t length = ::read(notify.get(), buffer.data(), buffer.size());
      if (length < 0) {
        if (errno == EAGAIN) return true;
        if (errno == EINTR) continue;
        handler(fail(AppError::io_errno(errno)));
        return false;
      }
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        on_event(*event);
      }
    }
  }

  void run() {
    std::array<pollfd, 2> waits = {pollfd{notify.get(), POLLIN, 0}, pollfd{stop.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(waits.data(), waits.size(), -1) < 0) {
        if (errno == EINTR) continue;
        handler(fail(AppError::io_errno(errno)));
        return;
      }
      if ((waits[1].revents & POLLIN) != 0) return;
      if ((waits[0].revents & POLLIN) != 0 && !deliver_pending()) return;
    }
  }

  fs::path folder;
  FolderChangeHandler handler;
  Descriptor notify;
  Descriptor stop;
  int folder_watch = -1;
  int return_watch = -1;
  std::thread thread;
};

Result<std::unique_ptr<FolderWatch>> FolderWatch::start(const fs::path& folder,
                                                        FolderChangeHandler handler) {
  const int notify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_fd < 0) return fail(AppError::io_errno(errno));
  Descriptor owned_notify(notify_fd);
  const int watch = ::inotify_add_watch(notify_fd, folder.c_str(), kChangeMask);
  if (watch < 0) return fail(AppError::io(folder.string() + ": " + std::strerror(errno)));
  const int stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop_fd < 0) return fail(AppError::io_errno(errno));
  auto impl =
      std::make_unique<Impl>(folder, std::move(handler), owned_notify.release(), stop_fd, watch);
  impl->thread = start_thread([raw = impl.get()] { raw->run(); });
  return std::unique_ptr<FolderWatch>(new FolderWatch(std::move(impl)));
}

FolderWatch::FolderWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FolderWatch::~FolderWatch() {
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of overflow; the thread then ends at its next poll.
  [[maybe_unused]] const ssize_t written = ::write(impl_->stop.get(), &one, sizeof(one));
  impl_->thread.join();
}

}  // namespace tansel::platform
