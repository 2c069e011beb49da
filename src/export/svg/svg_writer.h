// The SVG writer of the previews: one laid-out page at its own size.
#pragma once

#include <string>

#include "core/app_error.h"
#include "export/layout/document.h"

namespace tansel::exports::svg {

Result<std::string> write_svg(const layout::Page& page);

}  // namespace tansel::exports::svg
