#include "core/atomic_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace tansel {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::FileHandle;

constexpr std::size_t kCopyChunk = 1 << 20;

// Streams the whole source into the writer; answers the number of bytes copied.
Result<std::uint64_t> copy_into(const fs::path& source, AtomicWriter& writer) {
  // The source is a book, which may be a link the writer made; never a pipe waited on.
  auto in =
      FileHandle::open_regular(source, platform::OpenMode::Read, platform::LinkPolicy::Follow);
  if (!in) return fail(in.error());
  if (!*in) return fail(AppError::io_errno(ENOENT));
  std::vector<std::uint8_t> buffer(kCopyChunk);
  std::uint64_t copied = 0;
  for (;;) {
    auto got = (*in)->read_some(buffer);
    if (!got) return fail(got.error());
    if (*got == 0) return copied;
    if (auto written = writer.write(std::span(buffer).first(*got)); !written) {
      return fail(written.error());
    }
    copied += *got;
  }
}

void put_u32_le(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where the new content goes: the target itself (a link there is replaced by the rename), or
// with Follow the file a link at the target leads to.
Result<fs::path> destination_of(const fs::path& target, LinkAtTarget links) {
  if (links == LinkAtTarget::Replace) return target;
  auto kind = platform::entry_kind(target);
  if (!kind) return fail(kind.error());
  if (*kind != EntryKind::Link) return target;
  return platform::resolved_path(target);
}

// Clears the sibling's name. The name is this program's own: whatever is there is a leftover
// or was planted, and goes, a link as a link (never what it names). Only a folder with
// something in it is left alone, and the write refused: its content may be someone's.
Result<void> clear_sibling(const fs::path& sibling) {
  auto kind = platform::entry_kind(sibling);
  if (!kind) return fail(kind.error());
  if (*kind == EntryKind::Missing) return {};
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(sibling, error))) {
    if (fs::remove(sibling, error)) return {};
    return fail(AppError::io(
        fmt::format("{} is a folder in the way of the write", sibling.filename().string())));
  }
  return platform::remove_file(sibling);
}

}  // namespace

fs::path writing_path(const fs::path& target) {
  // The name is kept as the system's bytes, so two targets never share one sibling.
  return target.parent_path() / ("." + target.filename().native() + ".writing");
}

std::size_t remove_leftover_siblings(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator item(folder, error), end; !error && item != end;
       item.increment(error)) {
    const std::string name = item->path().filename().native();
    if (name.size() > 9 && name.starts_with('.') && name.ends_with(".writing") &&
        clear_sibling(item->path())) {
      ++removed;
    }
  }
  return removed;
}

Result<AtomicWriter> AtomicWriter::create(const fs::path& target, LinkAtTarget links) {
  auto destination = destination_of(target, links);
  if (!destination) return fail(destination.error());
  fs::path sibling = writing_path(*destination);
  if (auto cleared = clear_sibling(sibling); !cleared) return fail(cleared.error());
  auto file = FileHandle::create_exclusive(sibling);
  if (!file) return fail(file.error());
  return AtomicWriter(std::move(*destination), std::move(sibling), std::move(*file));
}

AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : target_(std::move(other.target_)),
      sibling_(std::move(other.sibling_)),
      file_(std::move(other.file_)) {
  other.sibling_.clear();
}

AtomicWriter::~AtomicWriter() {
  static_cast<void>(file_.close());
  if (!sibling_.empty()) static_cast<void>(platform::remove_file(sibling_));
}

Result<void> AtomicWriter::write(std::span<const std::uint8_t> bytes) {
  return file_.write_all(bytes);
}

Result<void> AtomicWriter::commit() {
  if (auto flushed = file_.flush(); !flushed) return flushed;
  if (auto closed = file_.close(); !closed) return closed;
  if (auto renamed = platform::rename_replace(sibling_, target_); !renamed) return renamed;
  sibling_.clear();
  // The rename is durable only once the folder's entry is on disk.
  return platform::flush_folder(platform::folder_of(target_));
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
  const fs::path source_folder = platform::folder_of(source);
  if (platform::rename_replace(source, target)) {
    if (auto flushed = platform::flush_folder(platform::folder_of(target)); !flushed) {
      return flushed;
    }
    return platform::flush_folder(source_folder);
  }
  // Most often another file system: copy, check the length, then drop the source.
  auto writer = AtomicWriter::create(target);
  if (!writer) return fail(writer.error());
  auto copied = copy_into(source, *writer);
  if (!copied) return fail(copied.error());
  std::error_code error;
  const std::uintmax_t size = fs::file_size(source, error);
  if (error) return fail(AppError::io(error));
  if (*copied != size) return fail(AppError::io("the copy is incomplete"));
  if (auto committed = writer->commit(); !committed) return committed;
  if (auto removed = platform::remove_file(source); !removed) return removed;
  return platform::flush_folder(source_folder);
}

}  // namespace tansel
