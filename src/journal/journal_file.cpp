#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "core/ids.h"
#include "journal/entries.h"

namespace tansel::journal {
namespace fs = std::filesystem;
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool is_missing(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR;
}

// Writes every byte of the parts at the file's end, counting them in `written`; 0, or the
// errno of the failed write.
int write_fully(int fd, std::span<iovec> parts, std::size_t& written) {
  std::size_t next = 0;
  while (next < parts.size()) {
    const ssize_t step = ::writev(fd, &parts[next], static_cast<int>(parts.size() - next));
    if (step < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(step);
    auto left = static_cast<std::size_t>(step);
    while (next < parts.size() && left >= parts[next].iov_len) left -= parts[next++].iov_len;
    if (next < parts.size()) {
      if (step == 0) return EIO;
      parts[next].iov_base = static_cast<std::uint8_t*>(parts[next].iov_base) + left;
      parts[next].iov_len -= left;
    }
  }
  return 0;
}

int sync_data(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The whole file, or nothing when it (or its folder) does not exist.
Result<std::optional<Bytes>> read_whole_file(const fs::path& path) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!file.valid()) {
    if (is_missing(errno)) return std::optional<Bytes>{};
    return fail(AppError::io_errno(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(AppError::io_errno(errno));
  // One byte more than the size, so that the end is seen without growing the buffer.
  Bytes data(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == data.size()) data.resize(data.size() * 2);
    const ssize_t got = ::read(file.get(), data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(AppError::io_errno(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);
  return std::optional<Bytes>{std::move(data)};
}

Result<void> cut_file(const fs::path& path, std::size_t length) {
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CLOEXEC)};
  if (!file.valid()) return fail(AppError::io_errno(errno));
  if (::ftruncate(file.get(), static_cast<off_t>(length)) != 0) {
    return fail(AppError::io_errno(errno));
  }
  return {};
}

Result<void> remove_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && !is_missing(errno)) return fail(AppError::io_errno(errno));
  return {};
}

// The folder that holds `folder`'s own entry, to flush after creating it.
fs::path parent_folder(const fs::path& folder) {
  const auto parent = folder.lexically_normal().parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Opens the journal for appending. A missing journal (and journal folder) is created, and
// `created` says so, so that a failed first append can remove it again.
Result<FileDescriptor> open_for_append(const fs::path& folder, const fs::path& path,
                                       bool& created) {
  created = false;
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
  if (file.valid() || errno != ENOENT) {
    if (!file.valid()) return fail(AppError::io_errno(errno));
    return file;
  }
  std::error_code folder_error;
  const bool made_folder = fs::create_directories(folder, folder_error);
  if (folder_error) return fail(AppError::io(folder_error));
  if (made_folder) {
    if (auto synced = sync_folder(parent_folder(folder)); !synced) return fail(synced.error());
  }
  file = FileDescriptor{
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (!file.valid()) return fail(AppError::io_errno(errno));
  created = true;
  return file;
}

}  // namespace

fs::path journal_path(const fs::path& folder, std::string_view id) {
  return folder / (std::string(id) + ".journal");
}

Result<void> journal_append_entry(const fs::path& folder, std::string_view id,
                                  std::span<const std::uint8_t> update) {
  if (auto valid = check_plain_id(id); !valid) return valid;
  if (auto fits = check_update_size(update.size()); !fits) return fits;

  const auto path = journal_path(folder, id);
  bool created = false;
  auto opened = open_for_append(folder, path, created);
  if (!opened) return fail(opened.error());
  const FileDescriptor file = std::move(*opened);

  // The bytes this call put at the end of the file. Only this book's single queue appends to
  // the file, so the length before the call is the length now less these bytes; finding it
  // only when a step fails keeps a system call off every successful append.
  std::size_t written = 0;
  // Puts the journal back as it was, so that no partial entry stays before later appends.
  const auto undo = [&](AppError error) -> Result<void> {
    struct stat info {};
    if (created) {
      ::unlink(path.c_str());
    } else if (::fstat(file.get(), &info) != 0 ||
               ::ftruncate(file.get(), info.st_size - static_cast<off_t>(written)) != 0) {
      // The bytes stay as a torn tail, which the next read cuts away.
    }
    return fail(std::move(error));
  };

  auto length = encode_entry_length(update.size());
  iovec parts[] = {{length.data(), length.size()},
                   {const_cast<std::uint8_t*>(update.data()), update.size()}};
  if (const int error = write_fully(file.get(), parts, written); error != 0) {
    return undo(AppError::io_errno(error));
  }
  if (const int error = sync_data(file.get()); error != 0) return undo(AppError::io_errno(error));
  if (created) {
    if (auto synced = sync_folder(folder); !synced) return undo(synced.error());
  }
  return {};
}

Result<std::vector<Bytes>> journal_read_entries(const fs::path& folder, std::string_view id) {
  if (auto valid = check_plain_id(id); !valid) return fail(valid.error());
  const auto path = journal_path(folder, id);
  auto file = read_whole_file(path);
  if (!file) return fail(file.error());
  if (!*file) return std::vector<Bytes>{};

  auto journal = decode_journal(**file);
  if (journal.complete_length < (*file)->size()) {
    if (auto cut = cut_file(path, journal.complete_length); !cut) return fail(cut.error());
  }
  return std::move(journal.entries);
}

Result<void> journal_trim_entries(const fs::path& folder, std::string_view id,
                                  std::uint64_t count) {
  auto entries = journal_read_entries(folder, id);
  if (!entries) return fail(entries.error());
  const auto path = journal_path(folder, id);
  if (count >= entries->size()) return remove_if_present(path);
  entries->erase(entries->begin(), entries->begin() + static_cast<std::ptrdiff_t>(count));
  return write_parts(path, *entries);
}

Result<void> remove_journal(const fs::path& folder, std::string_view id) {
  if (auto valid = check_plain_id(id); !valid) return valid;
  return remove_if_present(journal_path(folder, id));
}

}  // namespace tansel::journal
