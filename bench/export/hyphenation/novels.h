// Novels of a real book's shape for the hyphenation benchmark, each made by its own means:
// the tests' fixture, words built from syllables, and words drawn from the system's spelling
// dictionaries at the word lengths of real prose.
#pragma once

#include <string>
#include <vector>

#include "export/export_model.h"

namespace tansel::bench {

struct BenchText {
  std::string name;      // "fixture", "syllables", "dictionary"
  std::string language;  // the model's language: "fr" or "en"
  exports::ExportModel model;
};

// Every text in a French and an English version, `words` words each. Fails (with a message on
// stderr) when a spelling dictionary is missing.
std::vector<BenchText> bench_texts(int words);

}  // namespace tansel::bench
