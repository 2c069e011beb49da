// Sorting the launch arguments into books and manuscripts.
#pragma once

#include <string>

#include "app/states.h"

namespace tansel::app {

enum class LaunchFileKind { Book, Manuscript, Other };

// By the extension of the file name alone, without regard to case: "tansel" is a book; "md",
// "odt", "txt" and "docx" are manuscripts.
LaunchFileKind launch_file_kind(const std::string& argument);

// Appends the argument, exactly as given, to the books or documents of `pending` when it names
// an existing regular file (links followed) of one of those kinds; ignores it otherwise.
void opened_file_filter(PendingOpen& pending, const std::string& argument);

}  // namespace tansel::app
