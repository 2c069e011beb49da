/*
 * Opens archives from files, reads entries up to a limit, and lets libzip write a new archive into
 * a file that the caller owns. When reading, the archive takes over the descriptor. When writing,
 * ZipSink only borrows the file and libzip calls back into the sink, so both must outlive the
 * archive that the sink opened. A failed write or seek is kept twice: as a libzip code for the
 * library and as the file's own error for the caller.
 */
#include "archive/zip_io.h"

#include <cerrno>
#include <cstdio>

namespace tansel::archive {

std::string zip_error_text(zip_t* archive) {
  return zip_error_strerror(zip_get_error(archive));
}

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied into a string here, because the text may belong to `error` and is gone after the fini
  // call.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Result<ZipHandle> zip_from_file(platform::FileHandle file) {
  int code = 0;
  // The descriptor changes hands only on success; on failure `file` still owns it. Giving it up
  // earlier would leak it, and not giving it up afterwards would close it twice.
  zip_t* archive = zip_fdopen(file.fd(), ZIP_RDONLY, &code);
  if (archive == nullptr) return fail(AppError::zip(zip_error_text(code)));
  // The archive closes the descriptor from now on.
  static_cast<void>(file.release());
  return ZipHandle(archive);
}

Result<ZipHandle> open_zip(const std::filesystem::path& path) {
  // A book may be a link the writer made to a file kept elsewhere; a pipe or a device under a
  // book's name is refused at once rather than waited on.
  auto file = platform::FileHandle::open_regular(path, platform::OpenMode::Read,
                                                 platform::LinkPolicy::Follow);
  if (!file) return fail(file.error());
  // An empty inner value is reported as a missing file, as the system itself would report it.
  if (!*file) return fail(AppError::io_errno(ENOENT));
  return zip_from_file(std::move(**file));
}

tl::expected<std::uint64_t, EntryReadFailure> read_entry_data(zip_t* archive, zip_uint64_t index,
                                                              zip_flags_t flags,
                                                              std::uint64_t limit,
                                                              std::uint64_t size_hint, Bytes* out) {
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
      zip_fopen_index(archive, index, flags), &zip_fclose);
  if (!file) return tl::unexpected(EntryReadFailure{true, zip_error_text(archive)});
  // Where data that is only counted goes; left uninitialised, since it is only ever written.
  constexpr std::size_t kScratch = 1 << 16;
  const std::unique_ptr<std::uint8_t[]> scratch(out == nullptr ? new std::uint8_t[kScratch]
                                                               : nullptr);
  // Room for the declared size and one byte more, so that a longer entry shows at once.
  if (out != nullptr) out->resize(std::min(limit, size_hint + 1));
  std::uint64_t total = 0;
  // An answer equal to `limit` does not tell whether more data followed. A limit of 0 reads
  // nothing and answers 0.
  while (total < limit) {
    std::uint8_t* into = scratch.get();
    std::uint64_t room = std::min<std::uint64_t>(limit - total, kScratch);
    if (out != nullptr) {
      // Keeps `room` above zero, since a read into no space would look like the end of the entry.
      // With a hint of 1000 and a limit of 5000 the buffer starts at 1001 bytes; an entry that
      // fills it makes the buffer grow to 5000, the lesser of 6098 and the limit.
      if (total == out->size()) out->resize(std::min<std::uint64_t>(limit, total * 2 + 4096));
      into = out->data() + total;
      room = out->size() - total;
    }
    const zip_int64_t got = zip_fread(file.get(), into, room);
    if (got < 0) return tl::unexpected(EntryReadFailure{false, zip_file_strerror(file.get())});
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
  }
  // Cuts off the spare byte and any growth that was not filled.
  if (out != nullptr) out->resize(total);
  return total;
}

ZipSink::ZipSink(platform::FileHandle& file) : file_(file) {
  zip_error_init(&error_);
}

ZipSink::~ZipSink() {
  zip_error_fini(&error_);
}

Result<ZipHandle> ZipSink::open_archive() {
  zip_error_t error;
  zip_error_init(&error);
  // libzip keeps `this` as the callback's state, so the sink must stay where it is; that is why it
  // cannot be copied.
  zip_source_t* source = zip_source_function_create(&ZipSink::callback, this, &error);
  zip_t* archive =
      source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    // The archive takes over the source only when opening succeeds, so after a failure it must be
    // freed here.
    if (source != nullptr) zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(AppError::zip(std::move(text)));
  }
  zip_error_fini(&error);
  return ZipHandle(archive);
}

zip_int64_t ZipSink::failed(int zip_code, AppError failure) {
  // Only the first failure is kept, as later ones may merely follow from it.
  if (!file_failure_) file_failure_ = std::move(failure);
  zip_error_set(&error_, zip_code, EIO);
  return -1;
}

zip_int64_t ZipSink::write(const void* data, zip_uint64_t length) {
  auto written = file_.write_all({static_cast<const std::uint8_t*>(data), length});
  if (!written) return failed(ZIP_ER_WRITE, written.error());
  return static_cast<zip_int64_t>(length);
}

zip_int64_t ZipSink::callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
  auto& sink = *static_cast<ZipSink*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      // Announces the whole set of commands for a writable source, including those that are
      // answered below with nothing but success.
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // The archive starts empty: report that nothing exists yet.
      zip_error_set(&sink.error_, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink.error_, data, length);
    case ZIP_SOURCE_WRITE:
      return sink.write(data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
      // The macro yields null and sets the error when libzip passes too little data for the
      // arguments.
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink.error_);
      if (args == nullptr) return -1;
      if (auto moved = sink.file_.seek(args->offset, args->whence); !moved) {
        return sink.failed(ZIP_ER_SEEK, moved.error());
      }
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const auto at = sink.file_.seek(0, SEEK_CUR);
      if (!at) return sink.failed(ZIP_ER_TELL, at.error());
      return static_cast<zip_int64_t>(*at);
    }
    // These need no work: the caller finishes or discards the file itself, and ZIP_SOURCE_FREE
    // must not destroy the sink, which libzip does not own. For a read, 0 means the end of the
    // data.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      zip_error_set(&sink.error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace tansel::archive
