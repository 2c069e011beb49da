// The spell checker's dictionaries: the languages the writer writes in, the open book's and the
// interface's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tansel::shell {

// The dictionaries for a book's language and the interface's, given as language tags ("fr",
// "en-GB", "fr_CA"; empty when unknown): the book's first, each once. Only English and French
// have a dictionary; other tags are passed over, and English is checked when neither is known.
std::vector<std::string> spelling_dictionaries(std::string_view book,
                                               std::string_view interface_tag);

// The first of the system's language tags that has a dictionary, else empty: the interface's
// language before the page names the one it shows.
std::string first_spelling_language(const std::vector<std::string>& tags);

}  // namespace tansel::shell
