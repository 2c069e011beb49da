/*
 * Reads one regular file into memory under a byte cap. The path is opened first and every check
 * runs on the open descriptor, so the file that is judged is also the file that is read.
 */
#include "import/manuscript_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tansel::imports {
namespace {

// Closes the descriptor on every return path. Copying is deleted because two owners would close
// the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<Bytes> read_manuscript_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(AppError::io_errno(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(AppError::io_errno(errno));
  if (S_ISDIR(status.st_mode)) return fail(AppError::io_errno(EISDIR));
  if (!S_ISREG(status.st_mode)) return fail(AppError::import_refused(ImportErrorKind::Unsupported));
  const auto expected = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  if (expected > max_bytes) return fail(AppError::import_refused(ImportErrorKind::TooLarge));
  // The size is a hint only: the file may grow or shrink while it is read.
  const std::uint64_t limit = max_bytes + 1;
  // The spare byte lets the read that finds the end happen without growing the buffer: a 10-byte
  // file gets 11 bytes, fills 10, and the next read returns 0.
  Bytes data(std::min(limit, expected + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == data.size()) data.resize(std::min<std::uint64_t>(limit, filled * 2 + 65536));
    const ssize_t got = ::read(file.get(), data.data() + filled, data.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(AppError::io_errno(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // The loop may fill one byte more than allowed, which tells a file that is too long from one
  // exactly at the limit.
  if (filled > max_bytes) return fail(AppError::import_refused(ImportErrorKind::TooLarge));
  data.resize(filled);
  return data;
}

}  // namespace tansel::imports
