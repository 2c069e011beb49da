// The updater against a real HTTP server on the loopback interface, with packages signed by
// throw-away keys: only a correctly signed newer release ever reaches the program's file.
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "signing.h"

namespace tansel::updater {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::read_file;
using testing::write_file;

const std::string kRunning = "#!/bin/sh\necho the running program 0.3.3\n";
const std::string kNext = "#!/bin/sh\necho the next program 0.3.4\n";

// Sets up an installed program at "0.3.3" and a served folder holding the next package. A test
// first calls describe to publish latest.json, then drives an Updater through check, download and
// install, and reads program_ to see which of the two scripts it holds.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = program_folder_.path() / "tansel";
    write_file(program_, kRunning);
    // The install test expects this mode on the replaced file as well, so an update must leave the
    // program executable.
    fs::permissions(program_, fs::perms(0755));
    write_file(served_.path() / "package", kNext);
  }

  // Serves latest.json describing `version`, whose package carries the given signature.
  void describe(const std::string& version, const std::string& signature) {
    write_file(served_.path() / "latest.json",
               R"({"version":")" + version +
                   R"(","notes":"{\"en\":\"- quicker\"}","pub_date":"2026-12-16",)"
                   R"("platforms":{"linux-x86_64":{"url":")" +
                   server_.url("/package") + R"(","signature":")" + base64(signature) + R"("}}})");
  }

  Updater updater_for(const std::string& endpoint_path) {
    // The last config field is true here because the test server speaks plain http, which check
    // refuses otherwise.
    return Updater(UpdaterConfig{{server_.url(endpoint_path)}, key_.public_key(), true}, "0.3.3",
                   program_);
  }

  testing::TempFolder program_folder_;
  testing::TempFolder served_;
  // Members are built in this order and destroyed in reverse, so the folder exists before the
  // server starts and is removed only after the server has stopped.
  testing::UpdateServer server_{served_.path()};
  testing::SigningKey key_;
  fs::path program_;
};

TEST_F(UpdaterTest, InstallsACorrectlySignedNewerReleaseOverTheProgram) {
  describe("0.3.4", key_.sign(served_.path() / "package"));
  auto updater = updater_for("/latest.json");
  const auto offer = updater.check();
  ASSERT_TRUE(offer) << offer.error().display();
  ASSERT_TRUE(offer->has_value());
  // The body stays a string that itself contains JSON; the notes pass through unparsed.
  EXPECT_EQ(nlohmann::json(**offer),
            nlohmann::json::parse(R"({"version":"0.3.4","currentVersion":"0.3.3",
              "body":"{\"en\":\"- quicker\"}","date":"2026-12-16"})"));
  ASSERT_TRUE(updater.download());
  EXPECT_EQ(read_file(program_), kRunning) << "a download alone changes nothing";
  const auto installed = updater.install();
  ASSERT_TRUE(installed) << installed.error().display();
  EXPECT_EQ(read_file(program_), kNext);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0755));
  // No temporary file may remain beside the program after a successful install.
  EXPECT_FALSE(fs::exists(program_folder_.path() / ".tansel.writing"));
}

TEST_F(UpdaterTest, NothingButAVerifiedNewerPackageIsEverWritten) {
  const fs::path package = served_.path() / "package";
  testing::SigningKey other;
  // Signed while the package still holds kNext, so this signature fits only those exact bytes.
  const std::string good = key_.sign(package);
  struct Case {
    const char* what;
    bool broken;
    std::string version;
    std::function<std::string()> signature;
    bool offered;
  };
  const Case cases[] = {
      {"one byte changed", false, "0.3.4",
       [&] {
         // Index 12 is the h of "echo": the first line takes indexes 0 to 9, then e is 10 and c is
         // 11. The length stays the same, so a size check alone could not notice the change.
         write_file(package, std::string(kNext).replace(12, 1, "N"));
         return good;
       },
       true},
      {"another key", false, "0.3.4", [&] { return other.sign(package); }, true},
      {"an older release", false, "0.3.2", [&] { return key_.sign(package); }, false},
      {"the same release", false, "0.3.3", [&] { return key_.sign(package); }, false},
      {"a server error", true, "0.3.4", [&] { return good; }, false},
  };
  for (const auto& c : cases) {
    // An earlier case may have altered the package. It must be restored before signature() runs,
    // because that call signs the file as it stands or changes it again.
    write_file(package, kNext);
    describe(c.version, c.signature());
    // While this file exists the server answers with status 500, which the error detail must
    // mention. It is removed right after check so that later cases get normal answers.
    if (c.broken) write_file(served_.path() / ".broken", "");
    auto updater = updater_for("/latest.json");
    const auto offer = updater.check();
    fs::remove(served_.path() / ".broken");
    if (c.broken) {
      ASSERT_FALSE(offer) << c.what;
      EXPECT_NE(offer.error().detail().find("500"), std::string::npos) << offer.error().detail();
    } else {
      ASSERT_TRUE(offer) << c.what << ": " << offer.error().display();
      EXPECT_EQ(offer->has_value(), c.offered) << c.what;
    }
    // Two different refusals meet here: without an offer there is nothing to download, and with
    // one the signature does not match the served bytes. install must then fail too and leave the
    // program untouched.
    EXPECT_FALSE(updater.download()) << c.what;
    EXPECT_FALSE(updater.install()) << c.what;
    EXPECT_EQ(read_file(program_), kRunning) << c.what;
  }
}

TEST_F(UpdaterTest, AnEndpointThatIsNotHttpsIsRefusedWithoutTheTestSwitch) {
  describe("0.3.4", key_.sign(served_.path() / "package"));
  // Release and signature are the same as in the successful install; only the switch differs, so
  // the refusal comes from the http address.
  Updater updater(UpdaterConfig{{server_.url("/latest.json")}, key_.public_key(), false}, "0.3.3",
                  program_);
  EXPECT_FALSE(updater.check());
}

}  // namespace
}  // namespace tansel::updater
