#include "journal/journal_file.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "core/ids.h"
#include "journal/entries.h"
#include "platform/file_io.h"

namespace tansel::journal {
namespace fs = std::filesystem;
namespace {

using platform::FileHandle;
using platform::OpenMode;

// Opens the journal for appending. A missing journal (and journal folder) is created, and
// `created` says so, so that a failed first append can remove it again. A link or a pipe
// under the journal's name is no journal: it is removed and a fresh journal is made, so
// nothing is ever written through it.
Result<FileHandle> open_for_append(const fs::path& folder, const fs::path& path, bool& created) {
  created = false;
  auto existing = FileHandle::open_regular(path, OpenMode::Append);
  if (!existing) {
    auto kind = platform::entry_kind(path);
    if (!kind || *kind == platform::EntryKind::RegularFile) return fail(existing.error());
    // A folder is not removed: unlink refuses it, and that refusal is the answer.
    if (auto removed = platform::remove_file(path); !removed) return fail(removed.error());
  } else if (*existing) {
    return std::move(**existing);
  }
  auto made = platform::create_folders(folder);
  if (!made) return fail(made.error());
  if (*made) {
    // The new folder's own entry must reach the disk with the first entry.
    const fs::path parent = platform::folder_of(folder.lexically_normal());
    if (auto flushed = platform::flush_folder(parent); !flushed) return fail(flushed.error());
  }
  auto file = FileHandle::create_exclusive(path, true);
  if (file) created = true;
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
  FileHandle file = std::move(*opened);
  // A journal beyond what a read takes could never be read back: the entry is refused instead.
  auto length_now = file.size();
  if (!length_now) return fail(length_now.error());
  if (*length_now + 4 + update.size() > max_journal_size) {
    return fail(AppError::io(
        fmt::format("the journal would grow beyond {} bytes; save the book", max_journal_size)));
  }

  // The bytes this call put at the end of the file. Only this book's single queue appends to
  // the file, so the length before the call is the length now less these bytes; finding it
  // only when a step fails keeps a system call off every successful append.
  std::size_t written = 0;
  // Puts the journal back as it was, so that no partial entry stays before later appends.
  const auto undo = [&](AppError error) -> Result<void> {
    if (created) {
      static_cast<void>(platform::remove_file(path));
    } else if (auto size = file.size(); size) {
      // When this fails too, the bytes stay as a torn tail, which the next read cuts away.
      static_cast<void>(file.truncate(*size - written));
    }
    return fail(std::move(error));
  };

  const auto length = encode_entry_length(update.size());
  const platform::ByteSpan parts[] = {length, update};
  if (auto put = file.write_all(parts, &written); !put) return undo(put.error());
  if (auto flushed = file.flush_data(); !flushed) return undo(flushed.error());
  if (created) {
    if (auto flushed = platform::flush_folder(folder); !flushed) return undo(flushed.error());
  }
  return {};
}

Result<std::vector<Bytes>> journal_read_entries(const fs::path& folder, std::string_view id) {
  if (auto valid = check_plain_id(id); !valid) return fail(valid.error());
  const auto path = journal_path(folder, id);
  auto read = platform::read_data_file(path, max_journal_size);
  if (!read) return fail(read.error());
  if (!*read) return std::vector<Bytes>{};
  const Bytes& bytes = **read;

  auto journal = decode_journal(bytes);
  if (journal.complete_length < bytes.size()) {
    auto cut = FileHandle::open_regular(path, OpenMode::Write);
    if (!cut) return fail(cut.error());
    if (*cut) {
      if (auto cut_off = (*cut)->truncate(journal.complete_length); !cut_off) {
        return fail(cut_off.error());
      }
    }
  }
  return std::move(journal.entries);
}

Result<void> journal_trim_entries(const fs::path& folder, std::string_view id,
                                  std::uint64_t count) {
  auto entries = journal_read_entries(folder, id);
  if (!entries) return fail(entries.error());
  const auto path = journal_path(folder, id);
  if (count >= entries->size()) return platform::remove_file(path);
  entries->erase(entries->begin(), entries->begin() + static_cast<std::ptrdiff_t>(count));
  return write_parts(path, *entries);
}

Result<void> remove_journal(const fs::path& folder, std::string_view id) {
  if (auto valid = check_plain_id(id); !valid) return valid;
  return platform::remove_file(journal_path(folder, id));
}

}  // namespace tansel::journal
