/*
 * Checks minisign verification from both sides: signatures made by a test key must be accepted for
 * the very bytes that were signed, and altered or foreign ones refused with a message naming the
 * cause. The fixture writes a small program file, signs it by path and verifies against the same
 * content in memory.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signing.h"

namespace tansel::updater {
namespace {

using testing::SigningKey;
using testing::TempFolder;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

class SignatureTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so public_key_ is not used unset.
  void SetUp() override {
    package_ = folder_.path() / "tansel";
    testing::write_file(package_, content_);
    auto read = read_public_key(key_.public_key());
    ASSERT_TRUE(read) << read.error().display();
    public_key_ = *read;
  }

  TempFolder folder_;
  SigningKey key_;
  // The literal is split because E is a hex digit: written in one piece, the escape would read on
  // as \x7fE.
  std::string content_ =
      "\x7f"
      "ELF a program of some bytes";
  std::filesystem::path package_;
  PublicKey public_key_;
};

TEST_F(SignatureTest, AcceptsPrehashedAndLegacySignaturesOfTheBytes) {
  for (const bool legacy : {false, true}) {
    const auto checked =
        verify_signature(public_key_, key_.sign(package_, legacy), bytes_of(content_));
    EXPECT_TRUE(checked) << (legacy ? "legacy: " : "prehashed: ") << checked.error().display();
  }
}

TEST_F(SignatureTest, RefusesWhatWasNotSignedByTheKey) {
  const std::string signature = key_.sign(package_);
  std::string changed = content_;
  // Flips the lowest bit of the sixth byte, turning "a" into a backtick; the length stays the
  // same, so length alone cannot reveal the change.
  changed[5] ^= 1;
  SigningKey other;
  // The trusted comment is the third line; changing it must break its global signature.
  std::string other_comment = signature;
  // Replaces four characters by four, giving "evilst release", and leaves the other lines as they
  // were.
  other_comment.replace(other_comment.find("a test release"), 4, "evil");
  struct Case {
    const char* what;
    std::string signature;
    std::string bytes;
    // Each row must fail for its own reason, so the message is checked and not just the refusal.
    const char* complaint;
  };
  const Case cases[] = {
      {"one byte changed", signature, changed, "does not match"},
      {"another key", other.sign(package_), content_, "another key"},
      {"another trusted comment", other_comment, content_, "trusted comment"},
      {"a truncated signature", signature.substr(0, 40), content_, "not a minisign"},
      {"no signature", "", content_, "not a minisign"},
  };
  for (const auto& c : cases) {
    const auto checked = verify_signature(public_key_, c.signature, bytes_of(c.bytes));
    ASSERT_FALSE(checked) << c.what;
    EXPECT_NE(checked.error().detail().find(c.complaint), std::string::npos)
        << c.what << ": " << checked.error().detail();
  }
}

TEST(PublicKey, RefusesWhatIsNotAMinisignKeyFile) {
  const std::string cases[] = {
      "",
      "not base64!",
      testing::base64("untrusted comment: k\n"),
      testing::base64("untrusted comment: k\nRWQ=\n"),
      testing::base64("a line\nRWSXRXCwAHukBjNZ9V9Qy/nxAS5/sqA+nyB+kdzuhkxh8kGgg1w6EUHO\n"),
  };
  for (const auto& text : cases) EXPECT_FALSE(read_public_key(text)) << text;
}

}  // namespace
}  // namespace tansel::updater
