/*
 * Parses JSON text into values and reports failures as Json errors. Both parsers check the nesting
 * first, so a text that is too deep never reaches the library. The second also follows the
 * parser's events to notice repeated keys, which are gone from the finished value.
 */
#include "core/json_parse.h"

#include <set>
#include <vector>

#include "core/json_depth.h"

namespace tansel {

// Turns "[json.exception.parse_error.101] parse error" into "parse error"; a message without such
// a tag is kept whole.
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

Result<nlohmann::json> parse_refusing_duplicates(std::string_view text, const WatchedKey& watched) {
  using nlohmann::json;
  if (auto complaint = json_nesting_complaint(text)) return fail(AppError::json(*complaint));
  // One frame for each object or list now open; seen collects only watched keys, and only of that
  // one object.
  struct Frame {
    bool is_array;
    std::string last_key;
    std::set<std::string, std::less<>> seen;
  };
  std::vector<Frame> stack;
  std::vector<std::string> path;
  std::string duplicate;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // The top value adds no step, so path is one shorter than stack. In {"a":[{"b":1}]}, key b
        // is reached with the path "a", kListElement.
        if (!stack.empty())
          path.push_back(stack.back().is_array ? std::string(kListElement) : stack.back().last_key);
        stack.push_back({event == json::parse_event_t::array_start, {}, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        stack.pop_back();
        if (!stack.empty()) path.pop_back();
        break;
      case json::parse_event_t::key: {
        Frame& frame = stack.back();
        frame.last_key = parsed.get<std::string>();
        // The order matters: insert runs only for watched keys, and once a duplicate is found the
        // later ones are not looked at, so the first is reported.
        if (duplicate.empty() && watched(path, frame.last_key) &&
            !frame.seen.insert(frame.last_key).second) {
          duplicate = frame.last_key;
        }
        break;
      }
      case json::parse_event_t::value:
        break;
    }
    // Returning false would drop the element from the result.
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), watch);
    // Tested after the whole parse, so a syntax error anywhere is reported ahead of a duplicate.
    if (!duplicate.empty()) return fail(AppError::json("duplicate field `" + duplicate + "`"));
    return value;
  } catch (const json::exception& error) {
    return fail(AppError::json(json_error_message(error)));
  }
}

}  // namespace tansel
