/*
 * Wraps the POSIX file calls so that failures come back as a Result holding an AppError instead of
 * as errno. FileHandle owns one descriptor and closes it when destroyed; the free functions work
 * on paths. Opening, reading, writing and flushing start again when a signal interrupts them, and
 * the loops over reads and writes carry on after a partial transfer. Where a missing file is an
 * ordinary case, it is reported as an empty optional or EntryKind::Missing, not as an error.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace tansel::platform {

namespace fs = std::filesystem;

namespace {

// Must be called straight after the failed call, before anything else can change errno.
AppError last_error() {
  return AppError::io_errno(errno);
}

// ENOTDIR counts as missing too: in "a.txt/b" a part of the path is a file, so nothing can exist
// below it.
bool is_missing(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR;
}

// A descriptor, or the negated errno of the failure.
int open_or_errno(const fs::path& path, int flags, mode_t mode = 0) {
  for (;;) {
    // O_CLOEXEC keeps the descriptor from leaking into programs that this process starts.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd >= 0 ? fd : -errno;
  }
}

Result<int> open_fd(const fs::path& path, int flags, mode_t mode = 0) {
  const int fd = open_or_errno(path, flags, mode);
  if (fd < 0) return fail(AppError::io_errno(-fd));
  return fd;
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return O_RDONLY;
    case OpenMode::Write:
      return O_WRONLY;
    case OpenMode::Append:
      return O_WRONLY | O_APPEND;
  }
  return O_RDONLY;
}

// Error texts name the last part of the path, not the whole of it.
std::string name_of(const fs::path& path) {
  return path.filename().string();
}

}  // namespace

// No flag here creates a file, so a missing one is an error; open_existing reports it as an empty
// optional instead.
Result<FileHandle> FileHandle::open(const fs::path& path, OpenMode mode) {
  return open_fd(path, open_flags(mode)).map([](int fd) { return FileHandle(fd); });
}

Result<std::optional<FileHandle>> FileHandle::open_existing(const fs::path& path, OpenMode mode) {
  const int fd = open_or_errno(path, open_flags(mode));
  if (fd >= 0) return std::optional<FileHandle>(FileHandle(fd));
  if (is_missing(-fd)) return std::optional<FileHandle>();
  return fail(AppError::io_errno(-fd));
}

Result<std::optional<FileHandle>> FileHandle::open_regular(const fs::path& path, OpenMode mode,
                                                           LinkPolicy links) {
  // O_NONBLOCK makes the open of a pipe with no writer answer at once; on the regular file
  // that is all this accepts it changes nothing.
  const int flags =
      open_flags(mode) | O_NONBLOCK | O_NOCTTY | (links == LinkPolicy::Refuse ? O_NOFOLLOW : 0);
  const int fd = open_or_errno(path, flags);
  if (fd < 0) {
    if (is_missing(-fd)) return std::optional<FileHandle>();
    // With O_NOFOLLOW, ELOOP is how open reports that the last part of the path is a link; links
    // in the folders above are still followed.
    if (-fd == ELOOP && links == LinkPolicy::Refuse) {
      return fail(AppError::io(fmt::format("{} is a link, which is not followed", name_of(path))));
    }
    return fail(AppError::io_errno(-fd));
  }
  // Takes ownership before the checks, so each early return below closes the descriptor.
  FileHandle file(fd);
  struct stat info {};
  // Asks the open descriptor and not the path, so the file checked is the one that will be read or
  // written.
  if (::fstat(fd, &info) != 0) return fail(last_error());
  if (!S_ISREG(info.st_mode)) {
    return fail(AppError::io(fmt::format("{} is not a regular file", name_of(path))));
  }
  return std::optional<FileHandle>(std::move(file));
}

Result<FileHandle> FileHandle::create_exclusive(const fs::path& path, bool append) {
  // O_EXCL makes the call fail when the name exists, even as a dangling link. The umask narrows
  // the 0666 given below.
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | (append ? O_APPEND : 0);
  return open_fd(path, flags, 0666).map([](int fd) { return FileHandle(fd); });
}

Result<FileHandle> FileHandle::create_private(const fs::path& path) {
  // The mode is set as the file is created, so there is no moment at which other users could open
  // it.
  return open_fd(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600).map([](int fd) {
    return FileHandle(fd);
  });
}

// -1 marks a handle that owns nothing, so the destructor of the moved-from one closes nothing.
FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // The descriptor held before goes to `other` and is closed when that is destroyed, not here.
  std::swap(fd_, other.fd_);
  return *this;
}

FileHandle::~FileHandle() {
  // An error from this close is lost; a caller who needs it calls close() first.
  if (fd_ >= 0) ::close(fd_);
}

int FileHandle::release() {
  // From here on the caller must close the descriptor.
  return std::exchange(fd_, -1);
}

Result<void> FileHandle::write_all(std::span<const ByteSpan> parts, std::size_t* written) {
  std::vector<iovec> left;
  left.reserve(parts.size());
  for (const ByteSpan part : parts) {
    // Empty parts are left out because a writev of nothing but empty parts returns 0, which is
    // taken for a failure below. The cast is needed for iovec's field type; writev does not change
    // the bytes.
    if (!part.empty()) left.push_back({const_cast<std::uint8_t*>(part.data()), part.size()});
  }
  std::size_t next = 0;
  while (next < left.size()) {
    // writev refuses more than IOV_MAX parts in one call, so longer lists go out in several.
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - next, IOV_MAX));
    const ssize_t step = ::writev(fd_, &left[next], count);
    if (step < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    // No progress and no error: without this return the loop could run forever.
    if (step == 0) return fail(AppError::io_errno(EIO));
    // Adds to the caller's count, which must therefore be initialised, and keeps it correct for
    // the bytes that went out before a later failure.
    if (written != nullptr) *written += static_cast<std::size_t>(step);
    auto rest = static_cast<std::size_t>(step);
    while (next < left.size() && rest >= left[next].iov_len) rest -= left[next++].iov_len;
    // Moves into a part that was written halfway. With parts of 10 and 20 bytes and a step of 15,
    // the first is passed over, `rest` is 5, and the second goes on at its byte 5 with 15 left.
    if (next < left.size()) {
      left[next].iov_base = static_cast<std::uint8_t*>(left[next].iov_base) + rest;
      left[next].iov_len -= rest;
    }
  }
  return {};
}

Result<void> FileHandle::write_all(ByteSpan bytes) {
  const ByteSpan parts[] = {bytes};
  return write_all(parts);
}

Result<std::size_t> FileHandle::read_some(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t got = ::read(fd_, into.data(), into.size());
    // 0 means the end of the file, or an empty `into`; fewer bytes than asked for are normal.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(last_error());
  }
}

// Leaves the file position alone. Fewer bytes than `into` holds means that the end of the file was
// reached.
Result<std::size_t> FileHandle::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t filled = 0;
  while (filled < into.size()) {
    const ssize_t got = ::pread(fd_, into.data() + filled, into.size() - filled,
                                static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// Leaves the file position alone too. On Linux a handle opened for appending writes at the end
// whatever `offset` says.
Result<void> FileHandle::write_at(std::uint64_t offset, ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

Result<std::uint64_t> FileHandle::seek(std::int64_t offset, int whence) {
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (at < 0) return fail(last_error());
  return static_cast<std::uint64_t>(at);
}

Result<std::vector<std::uint8_t>> FileHandle::read_rest() {
  return read_rest(std::numeric_limits<std::uint64_t>::max());
}

// Reads from the current position, while size() measures the whole file, so after a seek the
// buffer may start larger than needed.
Result<std::vector<std::uint8_t>> FileHandle::read_rest(std::uint64_t cap) {
  auto known = size();
  if (!known) return fail(known.error());
  const auto too_large = [cap] {
    return fail(AppError::io(fmt::format("the file is larger than {} bytes", cap)));
  };
  if (*known > cap) return too_large();
  // The size is a hint only: the reads stop one byte past the cap whatever the file does. One
  // byte more than the size, so that the end is seen without growing the buffer.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(*known) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == data.size()) {
      if (filled > cap) return too_large();
      // Doubles the buffer but never beyond cap + 1. With a cap of 10 and a first size of 3 it
      // holds 4, 8 and then 11 bytes; once all 11 are filled the file is over the cap.
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, data.size() * 2 - 1) + 1));
    }
    auto got = read_some(std::span(data).subspan(filled));
    if (!got) return fail(got.error());
    // The buffer always has room at this point, so 0 can only mean the end of the file.
    if (*got == 0) break;
    filled += *got;
  }
  data.resize(filled);
  return data;
}

Result<std::optional<std::vector<std::uint8_t>>> read_data_file(const fs::path& path,
                                                                std::uint64_t cap,
                                                                LinkPolicy links) {
  using Content = std::optional<std::vector<std::uint8_t>>;
  auto file = FileHandle::open_regular(path, OpenMode::Read, links);
  if (!file) return fail(file.error());
  // A missing file is a success with no content, distinct from an empty file, which gives an empty
  // vector.
  if (!*file) return Content();
  auto bytes = (*file)->read_rest(cap);
  if (!bytes) {
    return fail(AppError::io(fmt::format("{}: {}", name_of(path), bytes.error().detail())));
  }
  return Content(std::move(*bytes));
}

Result<std::uint64_t> FileHandle::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return fail(last_error());
  return static_cast<std::uint64_t>(info.st_size);
}

Result<std::uint32_t> FileHandle::permissions() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return fail(last_error());
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  return static_cast<std::uint32_t>(info.st_mode & 07777);
}

Result<void> FileHandle::truncate(std::uint64_t length) {
  // A length beyond the end fills the gap with zeros; the file position does not move.
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return fail(last_error());
  return {};
}

Result<void> FileHandle::flush() {
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) return fail(last_error());
  }
  return {};
}

Result<void> FileHandle::flush_data() {
  // Unlike fsync, this may leave out metadata that is not needed to read the data back, such as
  // the times.
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return fail(last_error());
  }
  return {};
}

Result<void> FileHandle::close() {
  // Cleared first, so that the destructor cannot close the same number again, even after an error.
  // A second call does nothing and succeeds.
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return fail(last_error());
  return {};
}

Result<EntryKind> entry_kind(const fs::path& path) {
  struct stat info {};
  // lstat looks at the link itself, so a dangling link is a Link and not Missing. Folders come out
  // as Other.
  if (::lstat(path.c_str(), &info) != 0) {
    if (is_missing(errno)) return EntryKind::Missing;
    return fail(last_error());
  }
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

Result<fs::path> resolved_path(const fs::path& path) {
  // realpath allocates the result with malloc when given no buffer, hence free as the deleter. The
  // path must exist.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return fail(last_error());
  return fs::path(resolved.get());
}

// Syncing a file does not ensure that its name is on disk; the entry made by a create or a rename
// belongs to the folder and is flushed here.
Result<void> flush_folder(const fs::path& folder) {
  auto opened = open_fd(folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail(opened.error());
  const int fd = *opened;
  int error = 0;
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      // Kept aside because the close below may overwrite errno.
      error = errno;
      break;
    }
  }
  ::close(fd);
  if (error != 0) return fail(AppError::io_errno(error));
  return {};
}

fs::path folder_of(const fs::path& path) {
  const fs::path folder = path.parent_path();
  // A bare name such as "a.txt" has no parent path; its folder is the current one, and an empty
  // path could not be opened.
  return folder.empty() ? fs::path(".") : folder;
}

Result<void> rename_replace(const fs::path& from, const fs::path& to) {
  // An existing `to` is replaced in one step, so others see the old file or the new one. Both
  // paths must be on the same file system.
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_error());
  return {};
}

Result<void> rename_no_replace(const fs::path& from, const fs::path& to) {
  // An existing `to` makes this fail with EEXIST, which is returned as an error.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail(last_error());
  // A file system without the flag: the callers found the name free under their own lock.
  return rename_replace(from, to);
}

Result<void> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && !is_missing(errno)) return fail(last_error());
  return {};
}

// True only when the mkdir of `folder` itself succeeded, false when it was already there. Missing
// parents are made first, with the same mode.
Result<bool> create_folders(const fs::path& folder, bool private_folder) {
  // Ends the recursion for a relative path: "a/b" leads to "a" and then to an empty parent.
  if (folder.empty()) return false;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return false;
    return fail(AppError::io_errno(ENOTDIR));
  }
  if (!is_missing(errno)) return fail(last_error());
  const fs::path parent = folder.parent_path();
  // The root is its own parent; without this test the recursion would not end there.
  if (parent != folder) {
    if (auto made = create_folders(parent, private_folder); !made) return made;
  }
  if (::mkdir(folder.c_str(), private_folder ? 0700 : 0777) == 0) return true;
  // EEXIST means that something else made the name since the stat above, which counts as already
  // there.
  if (errno != EEXIST) return fail(last_error());
  return false;
}

Result<void> make_folder_private(const fs::path& folder) {
  // The mode is changed through the descriptor, and a link in the last place is refused, so the
  // folder a link points to is not changed by mistake.
  auto opened = open_fd(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!opened) return fail(opened.error());
  const int fd = *opened;
  const int error = ::fchmod(fd, 0700) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return fail(AppError::io_errno(error));
  return {};
}

}  // namespace tansel::platform
