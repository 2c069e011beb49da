// A novel of a given length for the measures and the benchmark: parts, chapters and scenes of
// ordinary prose in English or French, from a fixed seed. The French text has the ordinary
// spaces a writer types before ; : ! ? » and after «.
#pragma once

#include <string>

#include "export/export_model.h"

namespace tansel::exports::testing {

ExportModel novel(const std::string& language, int words);

}  // namespace tansel::exports::testing
