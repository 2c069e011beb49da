// The program as a test build for the update flow: its version is the build's, and the update
// endpoint and public key come from TANSEL_UPDATE_ENDPOINT and TANSEL_UPDATE_PUBKEY, so that
// a test serves signed packages from a loopback server. Built twice, as the running release and
// as the next one; never installed, never part of `tansel`.
#include <cstdlib>

#include "app/entry.h"

int main(int argc, char** argv) {
  return tansel::app::bin_main(argc, argv, {}, [](tansel::shell::ShellConfig& config) {
    config.version = TANSEL_TEST_VERSION;
    if (const char* endpoint = std::getenv("TANSEL_UPDATE_ENDPOINT")) {
      config.updater.endpoints = {endpoint};
    }
    if (const char* key = std::getenv("TANSEL_UPDATE_PUBKEY")) config.updater.pubkey = key;
    config.updater.allow_plain_http = true;
  });
}
