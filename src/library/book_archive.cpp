/*
 * Reads and writes books stored as zip archives. Readers go through open_book_archive, which
 * accepts an archive only when its mimetype entry matches, then compare an entry's declared size
 * with a cap before reading it. A write builds a new archive in order: the given entries, the old
 * file's other entries copied still compressed, zip_close, the old dates, and last the commit. The
 * old archive has to stay open until zip_close has read from it. Strict mode fails on an old entry
 * that cannot be carried; lenient mode leaves out those it cannot read.
 */
#include "library/book_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "archive/zip_directory.h"
#include "archive/zip_io.h"
#include "core/ids.h"
#include "core/timestamps.h"
#include "core/utf8.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;
using archive::CentralRecord;
using archive::DosStamp;
using archive::open_zip;
using archive::read_central_directory;
using archive::read_entry_data;
using archive::write_dos_stamp;
using archive::zip_error_text;
using archive::zip_from_file;
using archive::ZipHandle;
using archive::ZipSink;

// 1980-01-01 00:00:00, the earliest time an entry can hold, as a DOS date and time.
constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTimeMidnight = 0;
// A regular file with the permissions 644, in the Unix half of the external attributes.
constexpr zip_uint32_t kRegularFile644 = 0100644u << 16;

// With the suffix below, this gives the one shape of entry that can be read or added by name:
// "journals/<id>.loro".
constexpr std::string_view kJournalPrefix = "journals/";
constexpr std::string_view kJournalSuffix = ".loro";
constexpr std::size_t kMaxEntryIdLength = 64;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A view, not a copy: the text must outlive the archive write that uses these bytes.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

AppError too_big(std::string_view name) {
  return AppError::bad_request(fmt::format("the entry {} is too big", name));
}

// Names read from an archive: UTF-8 when valid, else the format's historic code page.
std::string decode_entry_name(std::string_view raw) {
  return is_valid_utf8(raw) ? std::string(raw) : cp437_to_utf8(raw);
}

ZipHandle::pointer raw(const BookArchive& archive) {
  return archive.get();
}

// The index holds only for the archive it was looked up in. The declared size is what the archive
// states, not a measure of the data.
struct LocatedEntry {
  zip_uint64_t index;
  std::uint64_t declared_size;
};

// Looks an entry up by name; a missing one is `missing`, another failure Zip.
Result<LocatedEntry> locate_entry(zip_t* archive, const std::string& name, AppError missing) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) {
    if (zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_NOENT) return fail(std::move(missing));
    return fail(AppError::zip(zip_error_text(archive)));
  }
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &info) != 0) {
    return fail(AppError::zip(zip_error_text(archive)));
  }
  return LocatedEntry{static_cast<zip_uint64_t>(index), info.size};
}

// The entry's data, at most `limit` bytes: failing to open it is Zip, to read it Io.
Result<Bytes> read_located(zip_t* archive, const LocatedEntry& entry, std::uint64_t limit) {
  Bytes data;
  const auto read = read_entry_data(archive, entry.index, 0, limit, entry.declared_size, &data);
  if (!read) {
    const auto& [at_open, message] = read.error();
    return fail(at_open ? AppError::zip(message) : AppError::io(message));
  }
  return data;
}

// Reads a fixed entry whole: at most `cap` bytes as declared, and no more than declared.
Result<Bytes> read_required(zip_t* archive, std::string_view name, std::uint64_t cap) {
  // libzip needs a terminated name, which a string_view does not promise.
  const std::string key(name);
  const auto entry = locate_entry(archive, key, AppError::not_a_book("it has no " + key));
  if (!entry) return fail(entry.error());
  if (entry->declared_size > cap) return fail(too_big(name));
  // One byte more than declared is allowed, so that surplus data shows. An entry declared as 100
  // bytes is read up to 101, and getting 101 is an error instead of a silent cut at 100.
  auto data = read_located(archive, *entry, entry->declared_size + 1);
  if (data && data->size() > entry->declared_size) {
    return fail(AppError::io("the entry " + key + " holds more than declared"));
  }
  return data;
}

// Older formats pass; only one above kKnownFormat is refused.
Result<void> check_format(const Manifest& manifest) {
  if (manifest.format > kKnownFormat) return fail(AppError::too_new(manifest.format, kKnownFormat));
  return {};
}

void left_out(std::string_view text) {
  std::fprintf(stderr, "an entry of the old archive is left out: %.*s\n",
               static_cast<int>(text.size()), text.data());
}

// Writes one given entry with the writer's own date and mode.
Result<void> add_given_entry(zip_t* out, const ArchiveEntry& entry) {
  // libzip keeps the pointer and reads the data at zip_close. The final 0 leaves ownership with
  // the caller, so the bytes must stay alive and unchanged until then.
  zip_source_t* source = zip_source_buffer(out, entry.data.data(), entry.data.size(), 0);
  if (source == nullptr) return fail(AppError::zip(zip_error_text(out)));
  const zip_int64_t index = zip_file_add(out, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add takes over the source only when it succeeds. After a failure it must be freed
    // here, and after a success it must not be.
    zip_source_free(source);
    return fail(AppError::zip(zip_error_text(out)));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // The chain stops at the first call that fails, so the error text read below belongs to that
  // call. The fixed date and mode make these fields independent of the clock and of the source
  // file.
  const bool ok =
      zip_set_file_compression(out, at, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               entry.stored ? 0 : 6) == 0 &&
      zip_file_set_dostime(out, at, kDosTimeMidnight, kDosDate1980, 0) == 0 &&
      zip_file_set_external_attributes(out, at, 0, ZIP_OPSYS_UNIX, kRegularFile644) == 0;
  if (!ok) return fail(AppError::zip(zip_error_text(out)));
  return {};
}

// The stored date and time of each carried entry, by its name in the new archive.
using CarriedStamps = std::map<std::string, DosStamp>;

// Gives the carried entries of a finished archive their stored dates back.
Result<void> restore_stamps(platform::FileHandle& file, const CarriedStamps& stamps) {
  if (stamps.empty()) return {};
  // The new archive has a central directory only once zip_close has written it, so this step
  // belongs between zip_close and the commit.
  auto records = read_central_directory(file);
  if (!records) return fail(records.error());
  for (const CentralRecord& record : *records) {
    // Given entries have no stamp here and keep the fixed 1980 date. An equal stamp needs no
    // write.
    const auto stamp = stamps.find(record.raw_name);
    if (stamp == stamps.end() || stamp->second == record.stamp) continue;
    if (auto written = write_dos_stamp(file, record, stamp->second); !written) return written;
  }
  return {};
}

// Copies the old file's other entries raw into `out`. Answers the old archive, which must stay
// open until `out` is finished, since the copies are read from it then.
class Carrier {
 public:
  // The options, names and total are references to the caller's objects, which must outlive the
  // carrier. The names and total already cover the given entries and grow with each carried one,
  // so the limits apply to both together.
  Carrier(zip_t* out, const CarryOptions& options, std::set<std::string>& written,
          std::uint64_t& total)
      : out_(out), options_(options), written_(written), total_(total) {}

  const CarriedStamps& stamps() const { return stamps_; }

  Result<ZipHandle> carry_from(const fs::path& path) {
    auto file = platform::FileHandle::open_regular(path, platform::OpenMode::Read,
                                                   platform::LinkPolicy::Follow);
    if (!file) {
      return give_up(fmt::format("the old file cannot be opened: {}", file.error().detail()));
    }
    // With no file at the path there is nothing to carry, which is no problem even in strict mode.
    if (!*file) return ZipHandle();
    // An archive whose directory this reader cannot follow keeps libzip's reading of its dates.
    old_records_ = read_central_directory(**file).value_or(std::vector<CentralRecord>{});
    // This call takes the file handle away, so the central directory has to be read from it
    // beforehand.
    auto old = zip_from_file(std::move(**file));
    if (!old) {
      return give_up(
          fmt::format("the old file is not a readable archive: {}", old.error().detail()));
    }
    const zip_int64_t count = zip_get_num_entries(old->get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      if (auto carried = carry_entry(old->get(), static_cast<zip_uint64_t>(i)); !carried) {
        return fail(carried.error());
      }
    }
    return std::move(*old);
  }

 private:
  // A problem that ends carrying altogether: fatal in strict mode, else nothing is carried.
  Result<ZipHandle> give_up(const std::string& text) {
    // This is the kind of error that write_keeping_a_copy_on_carry_failure waits for before it
    // backs up the present file and writes again in lenient mode.
    if (!options_.lenient) return fail(AppError::carry_failed(text));
    left_out(text);
    // An empty handle means that nothing was carried, and the write goes on with the given entries
    // alone.
    return ZipHandle();
  }

  // A problem with one entry: fatal in strict mode, else the entry is left out.
  Result<void> problem(const std::string& text) {
    if (!options_.lenient) return fail(AppError::carry_failed(text));
    left_out(text);
    return {};
  }

  Result<void> carry_entry(zip_t* old, zip_uint64_t i) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(old, i, ZIP_FL_ENC_RAW, &info) != 0) {
      return problem(fmt::format("entry {} cannot be read: {}", i, zip_error_text(old)));
    }
    // The first read of the data goes through the entry's local header.
    if (const auto located = read_entry_data(old, i, ZIP_FL_COMPRESSED, 1, 0, nullptr); !located) {
      return problem(fmt::format("entry {} cannot be read: {}", i, located.error().message));
    }
    // Asked for raw, so that decode_entry_name alone decides on the encoding and the same bytes
    // can be compared with the central directory's record below.
    const char* raw_name = zip_get_name(old, i, ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) {
      return problem(fmt::format("entry {} has no readable name: {}", i, zip_error_text(old)));
    }
    const std::string name = decode_entry_name(raw_name);
    // Given entries were written first, so they replace old ones of the same name. Of two old
    // entries with one name, the first that is carried wins. Entries skipped here are not held
    // against the limits.
    if (written_.contains(name) || !options_.keep_entry(name)) return {};
    // With max_entries = 10 and 10 names written, 11 > 10 stops the next one. The single size is
    // tested before the sum, so a huge declared size is caught before it is added to the total.
    if (written_.size() + 1 > options_.max_entries || info.size > options_.max_entry ||
        total_ + info.size > options_.max_total) {
      return problem(fmt::format("the entry {} breaks a limit of the archive", name));
    }
    if (options_.lenient) {
      // Only the lenient mode reads the entry through; strict mode carries damage as it is.
      const auto read = read_entry_data(old, i, 0, options_.max_entry + 1, 0, nullptr);
      // The limit test above used the declared size, while this counts the unpacked bytes. Reading
      // up to max_entry + 1 is enough to show an entry that unpacks to more than it declares.
      if (!read || *read > options_.max_entry) {
        const std::string why = read ? "it is too big" : read.error().message;
        std::fprintf(stderr, "the entry %s is damaged and is left out: %s\n", name.c_str(),
                     why.c_str());
        // The name is not recorded, so a later entry of the same name can still be carried.
        return {};
      }
    }
    // The raw data is read once here so that a short or unreadable one is this entry's problem,
    // not a failure of the whole archive when it is finished.
    const auto raw_read = read_entry_data(old, i, ZIP_FL_COMPRESSED,
                                          std::numeric_limits<std::uint64_t>::max(), 0, nullptr);
    if (!raw_read || *raw_read != info.comp_size) {
      const std::string why = raw_read ? "its data is cut short" : raw_read.error().message;
      return problem(fmt::format("the entry {} cannot be read: {}", name, why));
    }
    // Takes the compressed bytes as they are, without unpacking and packing again. libzip reads
    // them at zip_close, which is why the old archive is handed back to the caller and kept open.
    zip_source_t* source = zip_source_zip(out_, old, i, ZIP_FL_COMPRESSED, 0, 0);
    if (source == nullptr) {
      return problem(fmt::format("the entry {} cannot be read: {}", name, zip_error_text(out_)));
    }
    const zip_int64_t index = zip_file_add(out_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(source);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // A negative index ends the test before it could be cast to an unsigned one. Unlike the
    // problems above, a failure here ends the write in lenient mode too.
    if (index < 0 || zip_file_get_external_attributes(old, i, 0, &system, &attributes) != 0 ||
        zip_file_set_external_attributes(out_, static_cast<zip_uint64_t>(index), 0, system,
                                         attributes) != 0) {
      return fail(AppError::carry_failed(
          fmt::format("the entry {} cannot be copied: {}", name, zip_error_text(out_))));
    }
    // Counted only once the entry is in the new archive, so that one left out uses up no room.
    written_.insert(name);
    total_ += info.size;
    // Both lists are matched by position, and the raw name confirms that they mean the same entry;
    // otherwise no stamp is kept. The key is the decoded name, since the new archive stores that
    // one.
    if (i < old_records_.size() && old_records_[i].raw_name == raw_name) {
      stamps_.emplace(name, old_records_[i].stamp);
    }
    return {};
  }

  // In the order of the old file's directory; empty when the directory could not be read.
  std::vector<CentralRecord> old_records_;
  CarriedStamps stamps_;
  zip_t* out_;
  const CarryOptions& options_;
  std::set<std::string>& written_;
  std::uint64_t& total_;
};

// Changes one entry by reading the book and writing it all again: the snapshot passes through
// memory untouched, and the journals are carried over as other entries. A book of a newer format
// is refused by the read, so its manifest is not rewritten here.
Result<Manifest> rewrite_manifest(const fs::path& path, bool lenient,
                                  const std::function<void(Manifest&)>& change) {
  auto book = read_book_snapshot(path);
  if (!book) return fail(book.error());
  change(book->manifest);
  if (auto written = write_book_archive(path, book->manifest, book->snapshot, {}, lenient);
      !written) {
    return fail(written.error());
  }
  return std::move(book->manifest);
}

}  // namespace

// Closes the archive without writing any change back to the file.
void BookArchive::Discard::operator()(zip* archive) const {
  zip_discard(archive);
}

bool keep_extra_entry(std::string_view name) {
  // write_book_archive supplies these three anew, so the old ones must not be carried.
  return name != kMimetypeEntry && name != kManifestEntry && name != kSnapshotEntry;
}

Result<void> check_entry_name(std::string_view name) {
  // The size test demands an id of at least one byte: "journals/.loro" has exactly 9 + 5 = 14
  // bytes and is refused, while "journals/a.loro" has 15 and passes this test with the id "a".
  if (name.starts_with(kJournalPrefix) && name.ends_with(kJournalSuffix) &&
      name.size() > kJournalPrefix.size() + kJournalSuffix.size()) {
    const std::string_view id = name.substr(
        kJournalPrefix.size(), name.size() - kJournalPrefix.size() - kJournalSuffix.size());
    if (id.size() <= kMaxEntryIdLength && is_safe_id(id)) return {};
  }
  return fail(AppError::bad_request(fmt::format("invalid entry name {}", name)));
}

Result<BookArchive> open_book_archive(const fs::path& path) {
  auto archive = open_zip(path);
  if (!archive) return fail(archive.error());
  auto marker = read_required(archive->get(), kMimetypeEntry, kMaxSmallEntryBytes);
  if (!marker) return fail(marker.error());
  // Compared byte for byte, so even a trailing newline makes the file no book.
  if (as_text(*marker) != kMimetype) {
    return fail(AppError::not_a_book(
        fmt::format("its mimetype is \"{}\"", to_utf8_lossy(as_text(*marker)))));
  }
  // Ownership moves from one handle to the other; release makes sure that only the new one closes
  // the archive.
  return BookArchive(std::unique_ptr<zip, BookArchive::Discard>(archive->release()));
}

// Leaves the format unchecked, so the manifest of a newer book can get through here. Callers that
// depend on the format use read_manifest_checked or read_book_snapshot.
Result<Manifest> read_book_manifest(const BookArchive& archive) {
  auto text = read_required(raw(archive), kManifestEntry, kMaxSmallEntryBytes);
  if (!text) return fail(text.error());
  return parse_manifest(as_text(*text));
}

Result<Manifest> open_book_manifest(const fs::path& path) {
  auto archive = open_book_archive(path);
  if (!archive) return fail(archive.error());
  return read_book_manifest(*archive);
}

Result<Manifest> read_manifest_checked(const fs::path& path) {
  auto manifest = open_book_manifest(path);
  if (!manifest) return manifest;
  if (auto checked = check_format(*manifest); !checked) return fail(checked.error());
  return manifest;
}

Result<BookSnapshot> read_book_snapshot(const fs::path& path) {
  auto archive = open_book_archive(path);
  if (!archive) return fail(archive.error());
  auto manifest = read_book_manifest(*archive);
  if (!manifest) return fail(manifest.error());
  // Checked before the snapshot is read, so a newer book is reported as too new and not by
  // whatever its snapshot entry looks like.
  if (auto checked = check_format(*manifest); !checked) return fail(checked.error());
  auto snapshot = read_required(raw(*archive), kSnapshotEntry, kMaxEntryBytes);
  if (!snapshot) return fail(snapshot.error());
  return BookSnapshot{std::move(*manifest), std::move(*snapshot)};
}

Result<Bytes> read_book_entry(const fs::path& path, std::string_view name) {
  // Refuses the manifest, the snapshot and other names before the file is opened.
  if (auto checked = check_entry_name(name); !checked) return fail(checked.error());
  auto archive = open_book_archive(path);
  if (!archive) return fail(archive.error());
  zip_t* zip = raw(*archive);
  const std::string key(name);
  const auto entry = locate_entry(zip, key, AppError::bad_request("the book has no entry " + key));
  if (!entry) return fail(entry.error());
  if (entry->declared_size > kMaxEntryBytes) return fail(too_big(name));
  return read_located(zip, *entry, kMaxEntryBytes);
}

Result<std::vector<std::string>> list_entry_names(const fs::path& path) {
  auto archive = open_book_archive(path);
  if (!archive) return fail(archive.error());
  zip_t* zip = raw(*archive);
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw_name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) continue;
    std::string name = decode_entry_name(raw_name);
    // The same test as in read_book_entry, so a name that it would refuse is not listed.
    if (check_entry_name(name)) names.push_back(std::move(name));
  }
  // unique removes only neighbouring duplicates, so the names must be sorted first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<void> write_archive_atomic(const fs::path& path, std::span<const ArchiveEntry> entries,
                                  const std::optional<CarryOptions>& carry, LinkAtTarget links) {
  auto writer = AtomicWriter::create(path, links);
  if (!writer) return fail(writer.error());
  ZipSink sink(writer->file());
  // Declared before the new archive, so that it is still open while the copies are written.
  ZipHandle old;
  auto out = sink.open_archive();
  if (!out) return fail(out.error());
  std::set<std::string> written;
  std::uint64_t total = 0;
  for (const ArchiveEntry& entry : entries) {
    // Tested before the entry is added, so that the answer names the duplicate.
    if (written.contains(entry.name)) {
      return fail(AppError::bad_request(fmt::format("two entries named {}", entry.name)));
    }
    // The limits come with the carry options; without them, as in create_book_archive, the given
    // entries are not measured.
    if (carry && entry.data.size() > carry->max_entry) return fail(too_big(entry.name));
    if (auto added = add_given_entry(out->get(), entry); !added) return added;
    written.insert(entry.name);
    total += entry.data.size();
  }
  CarriedStamps stamps;
  if (carry) {
    // Given entries that exceed the limits alone are a bad request in both modes. An old entry
    // that exceeds them later is a carry problem, which lenient mode solves by leaving it out.
    if (written.size() > carry->max_entries || total > carry->max_total) {
      return fail(AppError::bad_request("the archive holds too much to be written"));
    }
    Carrier carrier(out->get(), *carry, written, total);
    // Reads the old book from the very path being written, so it has to happen before the commit.
    auto carried = carrier.carry_from(path);
    if (!carried) return fail(carried.error());
    old = std::move(*carried);
    // Copied, because the carrier and its map end with this block while the dates are needed after
    // zip_close.
    stamps = carrier.stamps();
  }
  // Here libzip reads the given buffers and the raw copies and writes the archive. On failure the
  // archive stays allocated and remains with its handle.
  if (zip_close(out->get()) != 0) {
    // A full disk is told as the disk's failure, not as the archive library's wording of it.
    if (sink.file_failure()) return fail(*sink.file_failure());
    return fail(AppError::zip(zip_error_text(out->get())));
  }
  // A successful zip_close has freed the archive, so the handle must let go of it or it would be
  // freed twice.
  static_cast<void>(out->release());
  if (auto restored = restore_stamps(writer->file(), stamps); !restored) return restored;
  return writer->commit();
}

Result<void> create_book_archive(const fs::path& path, const Manifest& manifest,
                                 std::span<const std::uint8_t> snapshot) {
  // The entries below only view this text, so it must live until the write has returned.
  const std::string manifest_text = write_manifest(manifest, JsonStyle::Pretty);
  const ArchiveEntry entries[] = {
      {std::string(kMimetypeEntry), as_bytes(kMimetype), true},
      {std::string(kManifestEntry), as_bytes(manifest_text), false},
      {std::string(kSnapshotEntry), snapshot, true},
  };
  // Without carry options, a file already at the path adds nothing to the new archive.
  return write_archive_atomic(path, entries, std::nullopt);
}

Result<void> write_book_archive(const fs::path& path, const Manifest& manifest,
                                std::span<const std::uint8_t> snapshot,
                                std::span<const NamedEntry> named, bool lenient) {
  // All the names are checked before the write begins, so a bad one leaves nothing half done.
  for (const auto& [name, data] : named) {
    if (auto checked = check_entry_name(name); !checked) return checked;
  }
  const std::string manifest_text = write_manifest(manifest, JsonStyle::Pretty);
  std::vector<ArchiveEntry> entries = {
      {std::string(kMimetypeEntry), as_bytes(kMimetype), true},
      {std::string(kManifestEntry), as_bytes(manifest_text), false},
      {std::string(kSnapshotEntry), snapshot, true},
  };
  // A named entry replaces the old one of the same name, since its name is already taken when
  // carrying begins.
  for (const auto& [name, data] : named) entries.push_back({name, data, true});
  CarryOptions carry;
  carry.keep_entry = keep_extra_entry;
  carry.lenient = lenient;
  return write_archive_atomic(path, entries, carry, LinkAtTarget::Follow);
}

Result<Manifest> rewrite_manifest_title(const fs::path& path, bool lenient,
                                        std::string_view title) {
  return rewrite_manifest(path, lenient,
                          [&](Manifest& manifest) { manifest.title = std::string(title); });
}

Result<Manifest> rewrite_manifest_for_copy(const fs::path& path, bool lenient,
                                           std::string_view title, std::string_view now) {
  // Changes the file at the path itself, so that file must already be the copy: the original would
  // get the new id.
  return rewrite_manifest(path, lenient, [&](Manifest& manifest) {
    manifest.id = new_id();
    manifest.title = std::string(title);
    manifest.other["createdAt"] = std::string(now);
    const auto updated = manifest.other.find("updatedAt");
    // A missing updatedAt is not added, and one that is not a string stays as it is.
    if (updated != manifest.other.end() && updated->second.is_string()) {
      updated->second = one_ms_earlier(updated->second.get<std::string>());
    }
  });
}

Result<Manifest> reassign_book_id(const fs::path& path) {
  // Strict without a second try: an old entry that cannot be carried fails the call.
  return rewrite_manifest(path, false, [](Manifest& manifest) { manifest.id = new_id(); });
}

}  // namespace tansel::library
