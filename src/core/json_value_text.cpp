/*
 * Words a JSON value as a short phrase: scalars carry their value, while arrays and objects are
 * named by kind alone.
 */
#include "core/json_value_text.h"

#include <fmt/format.h>

#include <cmath>

namespace tansel {

using json = nlohmann::json;

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      // The replace handler keeps dump from throwing on a string that is not valid UTF-8.
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::number_unsigned:
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float: {
      const double number = value.get<double>();
      // A whole 3.0 is shown as `3.0`, so it can't pass for an integer; infinities, NaN and
      // magnitudes from 1e16 up use fmt's default form.
      const bool whole =
          std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e16;
      return whole ? fmt::format("floating point `{:.1f}`", number)
                   : fmt::format("floating point `{}`", number);
    }
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::null:
      return "null";
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

}  // namespace tansel
