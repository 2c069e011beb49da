/*
 * Checks read_release on literal JSON. One description lists two platforms, and the linux-x86_64
 * entry must come back with its address and decoded signature; eight other texts must each be
 * refused with an error of kind Json.
 */
#include "updater/release.h"

#include <gtest/gtest.h>

#include <string>

#include "signing.h"

namespace tansel::updater {
namespace {

TEST(ReadRelease, TakesThePackageOfThisPlatform) {
  const std::string signature = "untrusted comment: x\nRUQ=\ntrusted comment: y\nAA==\n";
  const std::string text = R"({"version":"0.3.4","notes":"- faster","pub_date":"2026-12-01",
    "platforms":{"windows-x86_64":{"url":"https://w","signature":"AA=="},
                 "linux-x86_64":{"url":"https://l","signature":")" +
                           testing::base64(signature) + R"("}}})";
  const auto release = read_release(text);
  ASSERT_TRUE(release) << release.error().display();
  EXPECT_EQ(release->version, "0.3.4");
  EXPECT_EQ(release->notes, "- faster");
  EXPECT_EQ(release->date, "2026-12-01");
  EXPECT_EQ(release->url, "https://l");
  // The description carries this text in base64, so equality shows that read_release decodes the
  // signature.
  EXPECT_EQ(release->signature, signature);
}

TEST(ReadRelease, RefusesADescriptionThatNamesNoPackage) {
  // Balanced brackets, 300 deep, are well-formed JSON, so this case must end in an ordinary error
  // rather than exhaust the stack. The string has to outlive the loop, which reads it through
  // c_str().
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const char* cases[] = {
      "not json",
      "[]",
      R"({"platforms":{"linux-x86_64":{"url":"u","signature":"AA=="}}})",
      R"({"version":"0.3.4"})",
      R"({"version":"0.3.4","platforms":{"windows-x86_64":{"url":"u","signature":"AA=="}}})",
      R"({"version":"0.3.4","platforms":{"linux-x86_64":{"signature":"AA=="}}})",
      R"({"version":"0.3.4","platforms":{"linux-x86_64":{"url":"u","signature":"*not base64*"}}})",
      deep.c_str(),
  };
  for (const char* text : cases) {
    const auto release = read_release(text);
    ASSERT_FALSE(release) << text;
    EXPECT_EQ(release.error().kind(), AppError::Kind::Json) << text;
  }
}

}  // namespace
}  // namespace tansel::updater
