#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tansel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 1 << 20;

AppError last_os_error() {
  return AppError::io_errno(errno);
}

// Closes a descriptor when it goes out of scope.
class ReadFd {
 public:
  explicit ReadFd(int fd) : fd_(fd) {}
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Streams the whole source into the writer; answers the number of bytes copied.
Result<std::uint64_t> copy_into(const fs::path& source, AtomicWriter& writer) {
  const ReadFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(last_os_error());
  std::vector<std::uint8_t> buffer(kCopyChunk);
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error());
    }
    if (got == 0) return copied;
    if (auto written = writer.write({buffer.data(), static_cast<std::size_t>(got)}); !written) {
      return fail(written.error());
    }
    copied += static_cast<std::uint64_t>(got);
  }
}

void put_u32_le(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

fs::path writing_path(const fs::path& target) {
  // The name is kept as the system's bytes, so two targets never share one sibling.
  return target.parent_path() / ("." + target.filename().native() + ".writing");
}

Result<AtomicWriter> AtomicWriter::create(const fs::path& target) {
  fs::path sibling = writing_path(target);
  const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(last_os_error());
  return AtomicWriter(target, std::move(sibling), fd);
}

AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : target_(std::move(other.target_)), sibling_(std::move(other.sibling_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.sibling_.clear();
}

AtomicWriter::~AtomicWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!sibling_.empty()) ::unlink(sibling_.c_str());
}

Result<void> AtomicWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

Result<void> AtomicWriter::commit() {
  if (::fsync(fd_) != 0) return fail(last_os_error());
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(last_os_error());
  if (::rename(sibling_.c_str(), target_.c_str()) != 0) return fail(last_os_error());
  sibling_.clear();
  // The rename is durable only once the folder's entry is on disk.
  const fs::path folder = target_.parent_path();
  return sync_folder(folder.empty() ? fs::path(".") : folder);
}

Result<void> sync_folder(const fs::path& folder) {
  const ReadFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(last_os_error());
  if (::fsync(dir.get()) != 0) return fail(last_os_error());
  return {};
}

Result<void> write_atomic(const fs::path& target, std::span<const std::uint8_t> bytes) {
  auto writer = AtomicWriter::create(target);
  if (!writer) return fail(writer.error());
  if (auto written = writer->write(bytes); !written) return written;
  return writer->commit();
}

Result<void> write_atomic(const fs::path& target, std::string_view text) {
  return write_atomic(target,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> copy_via_temp(const fs::path& source, const fs::path& target) {
  auto writer = AtomicWriter::create(target);
  if (!writer) return fail(writer.error());
  if (auto copied = copy_into(source, *writer); !copied) return fail(copied.error());
  return writer->commit();
}

Result<void> write_parts(const fs::path& target, const std::vector<Bytes>& parts) {
  auto writer = AtomicWriter::create(target);
  if (!writer) return fail(writer.error());
  for (const Bytes& part : parts) {
    std::uint8_t length[4];
    put_u32_le(length, static_cast<std::uint32_t>(part.size()));
    if (auto written = writer->write(length); !written) return written;
    if (auto written = writer->write(part); !written) return written;
  }
  return writer->commit();
}

Result<void> move_file(const fs::path& source, const fs::path& target) {
  if (::rename(source.c_str(), target.c_str()) == 0) return {};
  // Most often another file system: copy, check the length, then drop the source.
  auto writer = AtomicWriter::create(target);
  if (!writer) return fail(writer.error());
  auto copied = copy_into(source, *writer);
  if (!copied) return fail(copied.error());
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) return fail(last_os_error());
  if (*copied != static_cast<std::uint64_t>(info.st_size)) {
    return fail(AppError::io("the copy is incomplete"));
  }
  if (auto committed = writer->commit(); !committed) return committed;
  if (::unlink(source.c_str()) != 0) return fail(last_os_error());
  return {};
}

}  // namespace tansel
