/*
 * Writes a book copy into the Exports folder in two stages. The manifest is checked before
 * anything on disk is touched; the archive is then written under a temporary name and moved to a
 * free name made from the title, so the final name only appears once the archive is complete.
 */
#include "export/clean_copy.h"

#include <fmt/format.h>

#include <system_error>

#include "core/ids.h"
#include "library/book_archive.h"
#include "library/book_operations.h"
#include "library/file_names.h"
#include "platform/file_io.h"

namespace tansel::exports {
namespace {

namespace fs = std::filesystem;

// Another copy may take the free name between the look and the move; the next one is tried.
constexpr int kNameAttempts = 8;

Result<void> check_copy_manifest(const library::Manifest& manifest) {
  if (library::trim_title(manifest.title).empty()) {
    return fail(AppError::bad_request("the copy has no title"));
  }
  if (manifest.format > library::kKnownFormat) {
    return fail(AppError::bad_request("the copy asks for a newer Tansel than this one"));
  }
  return check_plain_id(manifest.id);
}

}  // namespace

Result<fs::path> export_book_copy(const fs::path& library_root, const library::Manifest& manifest,
                                  std::span<const std::uint8_t> snapshot) {
  if (auto checked = check_copy_manifest(manifest); !checked) return fail(checked.error());
  const fs::path folder = library_root / "Exports";
  if (auto made = platform::create_folders(folder, false); !made) return fail(made.error());

  // Sits in the target folder, so the move stays within one directory; the fresh id keeps
  // simultaneous exports apart.
  library::TemporaryFile written(folder / fmt::format(".copy-{}.writing", new_id()));
  if (auto created = library::create_book_archive(written.path(), manifest, snapshot); !created) {
    return fail(created.error());
  }
  for (int attempt = 1;; ++attempt) {
    const fs::path path = library::free_book_path(folder, manifest.title);
    auto moved = written.move_to(path);
    if (moved) return path;
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link also counts as taken. A move that
    // failed for another reason is reported at once, not retried.
    const bool taken = fs::exists(fs::symlink_status(path, ignored));
    if (attempt == kNameAttempts || !taken) return fail(moved.error());
  }
}

}  // namespace tansel::exports
