/*
 * Assembles the window shell's configuration from constants and pairs it with the table of
 * embedded front-end files. build_context builds the table first and stops at its error, so a
 * context exists only together with a table; shell_config has no failure to report.
 */
#include "app/config.h"

namespace tansel::app {

namespace {

// The update endpoint of the alpha channel, and the public half of the key that signs the
// release packages (the base64 of its minisign key file).
constexpr std::string_view kUpdateEndpoint = "https://updates.tansel.app/alpha/latest.json";
constexpr std::string_view kFeedbackAddress = "https://feedback.tansel.app/feedback";
// The compiler joins the two adjacent literals into one string, so a new key has to replace both
// pieces.
constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkE0N0IwMEIwNzA0NTk3ClJXU1hSWEN3QUh1a0Jq"
    "Tlo5VjlReS9ueEFTNS9zcUErbnlCK2tkenVoa3hoOGtHZ2cxdzZFVUhPCg==";

}  // namespace

// Each call builds its own strings, so a caller may change the returned configuration without
// affecting a later call.
shell::ShellConfig shell_config() {
  return shell::ShellConfig{
      .product_name = std::string(kProductName),
      .version = std::string(kVersion),
      .identifier = std::string(kIdentifier),
      .window =
          shell::WindowConfig{
              .label = "main",
              .title = std::string(kProductName),
              .url = "index.html",
              .width = 1280,
              .height = 800,
              .min_width = 960,
              .min_height = 640,
              .resizable = true,
              .decorations = false,
          },
      .updater =
          updater::UpdaterConfig{
              .endpoints = {std::string(kUpdateEndpoint)},
              .pubkey = std::string(kUpdatePublicKey),
          },
      .feedback_address = std::string(kFeedbackAddress),
  };
}

Result<shell::AppContext> build_context(std::span<const shell::EmbeddedAsset> assets) {
  auto table = shell::AssetTable::build(assets);
  if (!table) return fail(table.error());
  // The table is moved out of the result, which must not be read again after this.
  return shell::AppContext{shell_config(), std::move(*table)};
}

}  // namespace tansel::app
