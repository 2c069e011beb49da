// The file calls of the back end in one place: opening and creating files, writing every byte,
// flushing files and folders to stable storage, renaming and removing. Every failure is Io
// with the system's message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/app_error.h"

namespace tansel::platform {

using ByteSpan = std::span<const std::uint8_t>;

// How an existing file is opened: never created, never truncated.
enum class OpenMode { Read, Write, Append };

// Whether a link at the name is taken to the file it names (a book kept elsewhere and linked
// into the library) or refused (every file of the data folder).
enum class LinkPolicy { Refuse, Follow };

// An open file, closed when it goes out of scope.
class FileHandle {
 public:
  static Result<FileHandle> open(const std::filesystem::path& path, OpenMode mode = OpenMode::Read);
  // Nothing when the file or a folder of its path does not exist.
  static Result<std::optional<FileHandle>> open_existing(const std::filesystem::path& path,
                                                         OpenMode mode = OpenMode::Read);
  // Opens an existing regular file without ever waiting: a named pipe, a device or a folder
  // under the name is refused at once, and so is a link unless `links` follows it. Nothing
  // when no entry has the name.
  static Result<std::optional<FileHandle>> open_regular(const std::filesystem::path& path,
                                                        OpenMode mode = OpenMode::Read,
                                                        LinkPolicy links = LinkPolicy::Refuse);
  // A new file that did not exist, for writing and reading back: fails when any entry, a link
  // included, has the name, so nothing planted there is ever written through.
  static Result<FileHandle> create_exclusive(const std::filesystem::path& path,
                                             bool append = false);
  // The same, readable and writable by its owner alone from the moment it exists.
  static Result<FileHandle> create_private(const std::filesystem::path& path);

  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  // Hands the descriptor over to a caller that closes it.
  int release();

  // Writes every byte of the parts in order; `written` counts what reached the file, also
  // when a later step fails.
  Result<void> write_all(std::span<const ByteSpan> parts, std::size_t* written = nullptr);
  Result<void> write_all(ByteSpan bytes);
  // Fills as much of `into` as the file has left; 0 at its end.
  Result<std::size_t> read_some(std::span<std::uint8_t> into);
  // Reads or writes at an offset, leaving the position as it is; a read answers what the file
  // holds there (less at its end).
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;
  Result<void> write_at(std::uint64_t offset, ByteSpan bytes);
  // Moves the position as lseek(2) does (`whence` is SEEK_SET, SEEK_CUR or SEEK_END) and
  // answers the new one.
  Result<std::uint64_t> seek(std::int64_t offset, int whence);
  // Everything from the current position to the end.
  Result<std::vector<std::uint8_t>> read_rest();
  // The same, refused once more than `cap` bytes are there, so a file that never ends or grows
  // while it is read costs at most `cap` bytes.
  Result<std::vector<std::uint8_t>> read_rest(std::uint64_t cap);
  Result<std::uint64_t> size() const;
  // The permission bits of the open file (st_mode & 07777).
  Result<std::uint32_t> permissions() const;
  Result<void> truncate(std::uint64_t length);
  // The content and the size on stable storage (`flush`), or the content only (`flush_data`).
  Result<void> flush();
  Result<void> flush_data();
  // Closes now, reporting a failure that the destructor would drop.
  Result<void> close();

 private:
  explicit FileHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The whole content of a data file of the kind that holds at most `cap` bytes, opened as
// open_regular does. Nothing when no entry has the name; a link, anything but a regular file,
// a larger file or a failed read is an Io error saying why.
Result<std::optional<std::vector<std::uint8_t>>> read_data_file(
    const std::filesystem::path& path, std::uint64_t cap, LinkPolicy links = LinkPolicy::Refuse);

// What lies under a name, without following a link.
enum class EntryKind { Missing, RegularFile, Link, Other };
Result<EntryKind> entry_kind(const std::filesystem::path& path);

// Absolute, with every link, "." and ".." resolved; Io when the path does not resolve.
Result<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Flushes a folder's entries (after a creation, a rename or a removal in it).
Result<void> flush_folder(const std::filesystem::path& folder);
// The folder that holds `path`'s entry ("." for a bare name).
std::filesystem::path folder_of(const std::filesystem::path& path);

// Renames over an existing target.
Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames only when nothing has the target's name, so a file that appeared there is kept.
Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file (never a folder); a missing one is success.
Result<void> remove_file(const std::filesystem::path& path);

// Creates the folder and its missing parents, each new one open to its owner only when
// `private_folder` is set; answers whether any folder was made.
Result<bool> create_folders(const std::filesystem::path& folder, bool private_folder = false);

// Makes an existing folder its owner's alone (0700), never through a link at its name.
Result<void> make_folder_private(const std::filesystem::path& folder);

}  // namespace tansel::platform
