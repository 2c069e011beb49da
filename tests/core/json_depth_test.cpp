#include "core/json_depth.h"

#include <gtest/gtest.h>

namespace tansel {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonNesting, RefusesOnlyWhatLiesDeeperThanTheLimit) {
  struct Case {
    std::string text;
    std::optional<std::string> complaint;
  };
  const Case cases[] = {
      {"{}", std::nullopt},
      {nested(256), std::nullopt},
      {nested(257), "nesting deeper than 256 levels at byte 256"},
      {"{\"a\":" + nested(256) + "}", "nesting deeper than 256 levels at byte 260"},
      {std::string(300, '{'), "nesting deeper than 256 levels at byte 256"},
      // Brackets inside texts, escaped quotes included, are no nesting.
      {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
      // Closing brackets too many are the parser's to refuse, and open no room.
      {std::string(10, ']') + nested(257), "nesting deeper than 256 levels at byte 266"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_nesting_complaint(c.text), c.complaint) << c.text.substr(0, 40);
  }
  EXPECT_EQ(json_nesting_complaint(nested(3), 2), "nesting deeper than 2 levels at byte 2");
}

}  // namespace
}  // namespace tansel
