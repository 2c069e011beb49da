/*
 * Sorts launch arguments by file extension and collects those that name real files in PendingOpen.
 * The kind is judged first, so an unrelated argument costs no disk access and takes no lock.
 */
#include "app/launch_files.h"

#include <glib.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tansel::app {

namespace {

constexpr std::array<std::string_view, 4> kManuscriptExtensions{"md", "odt", "txt", "docx"};

}  // namespace

LaunchFileKind launch_file_kind(const std::string& argument) {
  // Only the last path component counts: "/a.b/notes" has no extension despite the dot in its
  // folder.
  const std::string name = std::filesystem::path(argument).filename().string();
  const auto dot = name.rfind('.');
  // No dot, or only a leading one (a file named just ".md"): no extension.
  if (dot == std::string::npos || dot == 0) return LaunchFileKind::Other;
  // "Draft.DOCX" gives "DOCX", lowered below to "docx"; "notes." gives an empty extension, which
  // matches no kind.
  const std::string extension = name.substr(dot + 1);
  // A file name may hold any bytes, but g_utf8_strdown needs valid UTF-8. Both strings belong to
  // this function and are freed once lower holds a copy.
  gchar* valid = g_utf8_make_valid(extension.c_str(), static_cast<gssize>(extension.size()));
  gchar* folded = g_utf8_strdown(valid, -1);
  const std::string lower(folded);
  g_free(folded);
  g_free(valid);
  if (lower == "tansel") return LaunchFileKind::Book;
  for (const auto manuscript : kManuscriptExtensions) {
    if (lower == manuscript) return LaunchFileKind::Manuscript;
  }
  return LaunchFileKind::Other;
}

void opened_file_filter(PendingOpen& pending, const std::string& argument) {
  const LaunchFileKind kind = launch_file_kind(argument);
  if (kind == LaunchFileKind::Other) return;
  std::error_code error;
  // With the error code given, a missing or unreachable path yields false instead of an exception.
  if (!std::filesystem::is_regular_file(argument, error)) return;
  std::lock_guard lock(pending.lock);
  (kind == LaunchFileKind::Book ? pending.books : pending.documents).emplace_back(argument);
}

}  // namespace tansel::app
