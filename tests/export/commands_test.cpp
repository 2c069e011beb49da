#include "export/commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "pdf_support.h"

namespace tansel::exports {
namespace {

using namespace testing;

ExportModel small_model(int paragraphs = 3) {
  return model_from(model_json("book", true, "en", prose(paragraphs)));
}

TEST(PlaceholderCommands, Build) {
  PreviewState state;
  EXPECT_TRUE(export_preview(state, small_model()));
}

}  // namespace
}  // namespace tansel::exports
