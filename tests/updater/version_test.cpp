/*
 * Runs is_newer_version over a table of version pairs, asking whether a is strictly newer than b;
 * equal versions give false in either order.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace tansel::updater {
namespace {

struct Order {
  const char* a;
  const char* b;
  bool newer;
};

// Numeric identifiers compare as numbers, so beta.11 beats beta.2 although "11" sorts before "2"
// as text. Missing parts count as zero, and build data after the plus sign is ignored.
TEST(IsNewerVersion, FollowsTheRulesOfSemanticVersioning) {
  const Order cases[] = {
      {"0.3.4", "0.3.3", true},
      {"0.3.3", "0.3.4", false},
      {"0.3.3", "0.3.3", false},
      {"v1.2", "1.1.9", true},
      {"1.0.0", "1.0.0-beta", true},
      {"1.0.0-beta", "1.0.0", false},
      {"1.0.0-beta.11", "1.0.0-beta.2", true},
      {"1.0.0-beta", "1.0.0-alpha", true},
      {"1.0.0-alpha.1", "1.0.0-alpha", true},
      {"1.0.0-alpha", "1.0.0-alpha.1", false},
      {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
      {"1.0.0+build7", "1.0.0", false},
      {"1.0", "1.0.0", false},
      {" 0.10.0 ", "0.9.9", true},
      {"0.3.2", "0.3.3", false},
      {"1.x.0", "0.9.0", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " over " << c.b;
  }
}

}  // namespace
}  // namespace tansel::updater
