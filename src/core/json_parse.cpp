#include "core/json_parse.h"

#include "core/json_depth.h"

namespace tansel {

std::string json_error_message(const nlohmann::json::exception& error) {
  std::string_view message = error.what();
  if (const auto end = message.find("] "); message.starts_with("[") && end != message.npos) {
    message.remove_prefix(end + 2);
  }
  return std::string(message);
}

Result<nlohmann::json> parse_json_text(std::string_view text) {
  if (auto complaint = json_nesting_complaint(text)) return fail(AppError::json(*complaint));
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    return fail(AppError::json(json_error_message(error)));
  }
}

}  // namespace tansel
