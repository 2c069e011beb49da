// Whole-file replacement through a hidden sibling, so no reader ever sees a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.h"
#include "platform/file_io.h"

namespace tansel {

using Bytes = std::vector<std::uint8_t>;

// ".<name>.writing" beside the target.
std::filesystem::path writing_path(const std::filesystem::path& target);

// Removes the hidden siblings (".<name>.writing") that writes cut off by a kill left in the
// folder; answers how many went. Only for a folder no write is using (at start).
std::size_t remove_leftover_siblings(const std::filesystem::path& folder);

// What a write does with a link at the target. Only a book file the library lists through a
// link the writer made follows it, so that the book kept elsewhere receives the writing; every
// other target's link is replaced by the new plain file, and nothing is written through it.
enum class LinkAtTarget { Replace, Follow };

// Writes the bytes to the sibling, flushes it, renames it over the target and flushes the
// folder. On failure the sibling is removed and the target is untouched.
Result<void> write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
Result<void> write_atomic(const std::filesystem::path& target, std::string_view text);

// Makes the target an exact copy of the source, streaming, through the target's sibling. The
// source may be a link (a book kept elsewhere); a link at the target is replaced.
Result<void> copy_via_temp(const std::filesystem::path& source,
                           const std::filesystem::path& target);

// Writes each part preceded by its length (u32 little-endian), atomically.
Result<void> write_parts(const std::filesystem::path& target, const std::vector<Bytes>& parts);

// Renames, or across file systems copies (checked against the source's size), then removes the
// source; both folders are flushed.
Result<void> move_file(const std::filesystem::path& source, const std::filesystem::path& target);

// A new content for `target`, written to its hidden sibling. The target changes only at
// commit(); a writer destroyed before that removes the sibling.
class AtomicWriter {
 public:
  // Creates the sibling as a new file. Whatever has the sibling's name (a file left by an
  // interrupted write, a planted link, pipe or empty folder) is removed first, so nothing
  // planted there is ever written through nor blocks the write; a folder with content in it
  // is refused. With Follow, a link at the target is written where it
  // leads, beside the file it names, and the link stays.
  static Result<AtomicWriter> create(const std::filesystem::path& target,
                                     LinkAtTarget links = LinkAtTarget::Replace);

  AtomicWriter(AtomicWriter&& other) noexcept;
  AtomicWriter& operator=(AtomicWriter&&) = delete;
  ~AtomicWriter();

  // The sibling, for writers that produce the bytes themselves.
  platform::FileHandle& file() { return file_; }
  Result<void> write(std::span<const std::uint8_t> bytes);
  // Flushes the sibling, closes it, renames it over the target and flushes the folder.
  Result<void> commit();

 private:
  AtomicWriter(std::filesystem::path target, std::filesystem::path sibling,
               platform::FileHandle file)
      : target_(std::move(target)), sibling_(std::move(sibling)), file_(std::move(file)) {}

  std::filesystem::path target_;
  std::filesystem::path sibling_;
  platform::FileHandle file_;
};

}  // namespace tansel
