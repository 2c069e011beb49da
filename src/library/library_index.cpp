#include "library/library_index.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/atomic_file.h"
#include "core/ids.h"
#include "core/utf8.h"
#include "library/book_archive.h"
#include "library/file_names.h"
#include "platform/file_io.h"

namespace tansel::library {
namespace {

namespace fs = std::filesystem;

Entry entry_from_file(const fs::path& path, const Manifest& manifest) {
  return Entry{manifest.id, path, manifest, false, manifest.format > kKnownFormat};
}

// The books of library.json as the starting point; none when it cannot be used (a folder, a
// pipe or a link in its place, too large, damaged), and the scan rebuilds it from the folder.
std::vector<Entry> read_index(const fs::path& index_path) noexcept {
  try {
    auto bytes = platform::read_data_file(index_path, kMaxIndexBytes);
    if (!bytes || !*bytes) return {};
    auto index = parse_index({reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()});
    if (!index || index->version != 1) return {};
    return std::move(index->books);
  } catch (const std::exception&) {
    return {};
  }
}

// The book files of the folder itself, sorted by file name (byte order of UTF-8 is code point
// order). Hidden names, other extensions and anything but regular files are passed over.
Result<std::vector<fs::path>> list_book_files(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator items(root, error);
  if (error) return fail(AppError::io(error));
  std::vector<fs::path> kept;
  const std::string extension = "." + std::string(kBookExtension);
  // A failed step of the listing ends it, and is reported below.
  for (; items != fs::directory_iterator(); items.increment(error)) {
    const std::string name = items->path().filename().native();
    if (name.starts_with('.')) continue;
    std::error_code status_error;
    if (!items->is_regular_file(status_error) || status_error) continue;
    if (!name.ends_with(extension)) continue;
    if (!is_valid_utf8(name)) {
      std::fprintf(stderr, "library: passed over a book file whose name is not UTF-8: %s\n",
                   to_utf8_lossy(name).c_str());
      continue;
    }
    kept.push_back(root / name);
  }
  if (error) return fail(AppError::io(error));
  std::stable_sort(kept.begin(), kept.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  return kept;
}

std::optional<std::string> carried_id(const fs::path& path) {
  auto manifest = open_book_manifest(path);
  if (!manifest) return std::nullopt;
  return std::move(manifest->id);
}

// The same path, or two forms of one file's path.
bool same_file(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  auto a_canonical = platform::resolved_path(a);
  auto b_canonical = platform::resolved_path(b);
  return a_canonical && b_canonical && *a_canonical == *b_canonical;
}

// Below this many files the reads are not worth a thread.
constexpr std::size_t kFilesPerReader = 32;
constexpr unsigned kMaxReaders = 4;

// The manifests of the files, read side by side: a scan's time is almost all spent opening
// book files, and start-up and every command wait for it.
std::vector<Result<Manifest>> read_manifests(const std::vector<fs::path>& paths) {
  std::vector<std::optional<Result<Manifest>>> read(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      read[i] = open_book_manifest(paths[i]);
    }
  };
  const unsigned readers = static_cast<unsigned>(
      std::min<std::size_t>({paths.size() / kFilesPerReader, kMaxReaders,
                             std::max(1u, std::thread::hardware_concurrency())}));
  {
    std::vector<std::jthread> helpers;
    try {
      for (unsigned i = 1; i < readers; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No thread to be had: the readers that started, this one included, do it all.
    }
    work();
  }
  std::vector<Result<Manifest>> manifests;
  manifests.reserve(read.size());
  for (auto& manifest : read) manifests.push_back(std::move(*manifest));
  return manifests;
}

// The book files of the folder and what each holds, as a scan first reads them.
struct FolderRead {
  std::vector<fs::path> files;
  std::vector<Result<Manifest>> manifests;
};

Result<FolderRead> read_folder(const fs::path& root) {
  auto files = list_book_files(root);
  if (!files) return fail(files.error());
  auto manifests = read_manifests(*files);
  return FolderRead{std::move(*files), std::move(manifests)};
}

// The rest of a scan: the upserts in file-name order, the missing test, library.json.
Result<void> apply_scan(Library& library, const FolderRead& folder) {
  // Each file is read once: the missing test below takes the id that the upsert left in it.
  std::unordered_map<std::string, std::optional<std::string>> ids;
  for (std::size_t i = 0; i < folder.files.size(); ++i) {
    const fs::path& path = folder.files[i];
    const auto& manifest = folder.manifests[i];
    if (!manifest) {
      ids.emplace(path.native(), std::nullopt);
      continue;
    }
    auto entry = upsert_entry(library, path, *manifest);
    // A failed upsert leaves the file as it was; it is tried again at the next scan.
    ids.emplace(path.native(), entry ? entry->id : manifest->id);
  }
  std::vector<fs::path> others;
  for (const Entry& entry : library.books) {
    if (!ids.contains(entry.path.native())) others.push_back(entry.path);
  }
  auto others_read = read_manifests(others);
  for (std::size_t i = 0; i < others.size(); ++i) {
    ids.emplace(others[i].native(),
                others_read[i] ? std::optional(others_read[i]->id) : std::nullopt);
  }
  for (Entry& entry : library.books) entry.missing = ids.at(entry.path.native()) != entry.id;
  // library.json only mirrors what the scan found: when it cannot be written (a folder in its
  // place, a full data folder) the library is still the one scanned, and the next scan tries
  // again.
  if (auto written = write_library_index(library); !written) {
    std::fprintf(stderr, "library: %s could not be written: %s\n",
                 to_utf8_lossy(library.index_path.filename().native()).c_str(),
                 written.error().display().c_str());
  }
  return {};
}

// Whether the trash holds a record for the id.
// A record that cannot be looked up (a loop, no search right) takes no id: a new book is not
// renumbered on the strength of it.
bool is_trashed(const Library& library, std::string_view id) {
  if (!library.trash_folder) return false;
  auto kind = platform::entry_kind(*library.trash_folder / (std::string(id) + ".json"));
  return kind && *kind != platform::EntryKind::Missing;
}

// Whether the canonical path lies in the trash folder, whose files are deleted in the end.
bool is_in_trash(const Library& library, const fs::path& canonical) {
  if (!library.trash_folder) return false;
  auto trash = canonical_path(*library.trash_folder);
  return trash && canonical.parent_path() == *trash;
}

// The file is a copy of a book that keeps its id: it gets a fresh id and an entry of its own.
Result<Entry> add_as_copy(Library& library, const fs::path& path) {
  auto renumbered = reassign_book_id(path);
  if (!renumbered) return fail(renumbered.error());
  library.books.push_back(entry_from_file(path, *renumbered));
  return library.books.back();
}

template <class Books>
auto find_position(Books& books, std::string_view id) {
  return std::find_if(books.begin(), books.end(),
                      [id](const Entry& entry) { return entry.id == id; });
}

}  // namespace

Entry* find_entry(Library& library, std::string_view id) {
  const auto found = find_position(library.books, id);
  return found == library.books.end() ? nullptr : &*found;
}

const Entry* find_entry(const Library& library, std::string_view id) {
  const auto found = find_position(library.books, id);
  return found == library.books.end() ? nullptr : &*found;
}

Result<fs::path> canonical_path(const fs::path& path) {
  return platform::resolved_path(path);
}

Result<Library> load_library(const fs::path& root, const fs::path& index_path,
                             std::optional<fs::path> trash_folder) {
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return fail(AppError::io(error));
  // library.json is parsed while the folder's book files are read (after them, on this thread,
  // when no thread can be started).
  auto index = std::async(std::launch::async | std::launch::deferred, read_index, index_path);
  auto folder = read_folder(root);
  Library library{root, index_path, index.get(), std::nullopt, std::move(trash_folder)};
  if (!folder) return fail(folder.error());
  // Once a start, each book file that cannot be read is named, so that none vanishes unsaid.
  for (std::size_t i = 0; i < folder->files.size(); ++i) {
    if (folder->manifests[i]) continue;
    std::fprintf(stderr, "library: passed over %s: %s\n",
                 to_utf8_lossy(folder->files[i].filename().native()).c_str(),
                 folder->manifests[i].error().display().c_str());
  }
  if (auto scanned = apply_scan(library, *folder); !scanned) return fail(scanned.error());
  return library;
}

Result<void> scan_library(Library& library) {
  auto folder = read_folder(library.root);
  if (!folder) return fail(folder.error());
  return apply_scan(library, *folder);
}

Result<bool> reconcile_library(Library& library) {
  const std::vector<Entry> before = library.books;
  if (auto scanned = scan_library(library); !scanned) return fail(scanned.error());
  return before != library.books;
}

Result<Entry> upsert_entry(Library& library, const fs::path& path, const Manifest& manifest) {
  if (!is_valid_utf8(path.native())) {
    return fail(AppError::json("path contains invalid UTF-8 characters"));
  }
  Entry* known = find_entry(library, manifest.id);
  if (!is_safe_id(manifest.id)) {
    // Such an id cannot name the book's journal or backups, so the book could never be opened:
    // the file gets a fresh id, as a copy does, and an entry that listed it follows it.
    auto renumbered = reassign_book_id(path);
    if (!renumbered) return fail(renumbered.error());
    if (known != nullptr && same_file(known->path, path)) {
      *known = entry_from_file(path, *renumbered);
      return *known;
    }
    library.books.push_back(entry_from_file(path, *renumbered));
    return library.books.back();
  }
  // A trashed book keeps its id: a file that carries it is a copy.
  if (known == nullptr && is_trashed(library, manifest.id)) return add_as_copy(library, path);
  if (known == nullptr) {
    library.books.push_back(entry_from_file(path, manifest));
    return library.books.back();
  }
  if (!same_file(known->path, path) && carried_id(known->path) == manifest.id) {
    // Both files carry the id: the one at `path` is a copy and becomes a book of its own.
    return add_as_copy(library, path);
  }
  // The same file, or the book has moved to `path`: the entry follows it.
  *known = entry_from_file(path, manifest);
  return *known;
}

Result<Entry> register_book_file(Library& library, const fs::path& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return fail(canonical.error());
  auto manifest = open_book_manifest(*canonical);
  if (!manifest) return fail(manifest.error());
  if (is_in_trash(library, *canonical)) {
    // A trashed book opened by its path (from the file manager) is written to in a copy in the
    // library, a book of its own: the words written never go to a file the trash deletes.
    const fs::path copy = free_book_path(library.root, manifest->title);
    if (auto copied = copy_via_temp(*canonical, copy); !copied) return fail(copied.error());
    canonical = copy;
  }
  auto entry = upsert_entry(library, *canonical, *manifest);
  if (!entry) return entry;
  if (auto written = write_library_index(library); !written) return fail(written.error());
  return entry;
}

Result<void> write_library_index(Library& library) {
  if (auto made = platform::create_folders(library.index_path.parent_path()); !made) {
    return fail(made.error());
  }
  auto text = write_index(Index{1, library.books}, JsonStyle::Pretty);
  if (!text) return fail(text.error());
  return write_atomic(library.index_path, *text);
}

Result<fs::path> find_book_path(const Library& library, std::string_view id) {
  const Entry* entry = find_entry(library, id);
  if (entry == nullptr) return fail(AppError::unknown_book(std::string(id)));
  return entry->path;
}

Result<Entry> remove_entry(Library& library, std::string_view id) {
  const auto found = find_position(library.books, id);
  if (found == library.books.end()) return fail(AppError::unknown_book(std::string(id)));
  const auto position = found - library.books.begin();
  Entry removed = std::move(*found);
  library.books.erase(found);
  if (auto written = write_library_index(library); !written) {
    library.books.insert(library.books.begin() + position, std::move(removed));
    return fail(written.error());
  }
  return removed;
}

}  // namespace tansel::library
