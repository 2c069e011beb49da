#include "app/config.h"

namespace tansel::app {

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
  };
}

Result<shell::AppContext> build_context(std::span<const shell::EmbeddedAsset> assets) {
  auto table = shell::AssetTable::build(assets);
  if (!table) return fail(table.error());
  return shell::AppContext{shell_config(), std::move(*table)};
}

}  // namespace tansel::app
