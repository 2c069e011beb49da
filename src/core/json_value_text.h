// How a refusal names the JSON value it met ("string \"x\"", "integer `3`", "floating point
// `1.5`", "sequence", "map"): the argument readers and the export model reader word their
// complaints alike.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tansel {

std::string describe_json_value(const nlohmann::json& value);

}  // namespace tansel
