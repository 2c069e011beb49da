/*
 * Runs the preview commands as the page would: lay out a model, keep the result in a PreviewState
 * under a number, then draw single pages by that number. The state keeps one preview at a time, so
 * a number goes out of date once a newer layout is kept. Further tests let layouts finish out of
 * order, run a PDF export beside the previews, and watch which paragraphs the shared cache drops.
 */
#include "export/commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "export/layout/paragraph_cache.h"
#include "pdf_support.h"

namespace tansel::exports {
namespace {

using nlohmann::json;
using namespace testing;

json chapter(const std::string& label) {
  return {{"type", "heading"}, {"role", "chapter"}, {"label", label}, {"title", ""}};
}

// A title page and two chapters of one short paragraph: three pages.
ExportModel three_pages() {
  // prose answers an array; its first element is taken so that the paragraph stands beside the
  // headings and not in a nested array.
  json content =
      json::array({chapter("Chapter 1"), prose(1)[0], chapter("Chapter 2"), prose(1)[0]});
  return model_from(model_json("book", true, "en", content));
}

// Format 2 is one past what is read, which gives the tests a layout that fails on demand.
ExportModel with_format(std::uint32_t format) {
  ExportModel model = three_pages();
  model.format = format;
  return model;
}

TEST(ExportPreview, NumbersSuccessfulLayoutsFromOne) {
  PreviewState state;
  auto first = export_preview(state, three_pages());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(first->pages, 3u);
  EXPECT_EQ(preview_info_json(*first), R"({"id":1,"pages":3})");

  auto refused = export_preview(state, with_format(2));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "bad request: export model format 2 (this Tansel reads 1)");

  auto second = export_preview(state, three_pages());
  ASSERT_TRUE(second);
  // The refused layout between the two used up no number, so this is 2 and not 3.
  EXPECT_EQ(second->id, 2u);
}

TEST(ExportPageSvg, RefusesEveryIdBeforeAnyPreview) {
  PreviewState state;
  // Id 1 is the number the first preview will get; it must be refused too while nothing is kept.
  for (std::uint64_t id : {0u, 1u, 7u}) {
    auto page = export_page_svg(state, id, 0);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().display(),
              "bad request: preview " + std::to_string(id) + " is out of date");
  }
}

TEST(ExportPageSvg, DrawsThePagesOfTheCurrentPreviewOnly) {
  PreviewState state;
  ASSERT_TRUE(export_preview(state, three_pages()));
  // Pages count from zero: 2 is the last of three, and 3 is already past the end.
  auto last = export_page_svg(state, 1, 2);
  ASSERT_TRUE(last) << last.error().display();
  EXPECT_NE(last->find("<svg"), std::string::npos);
  // The page is 130 by 200 mm in points: 130 / 25.4 * 72 = 368.503937 and 200 / 25.4 * 72 =
  // 566.929134.
  EXPECT_NE(last->find("width=\"368.503937pt\" height=\"566.929134pt\""), std::string::npos)
      << last->substr(0, 300);
  EXPECT_NE(last->find("<use xlink:href=\"#glyph"), std::string::npos);

  auto past = export_page_svg(state, 1, 3);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().display(), "bad request: no page 3 (the book has 3)");

  // A failed layout leaves the kept preview drawable.
  ASSERT_FALSE(export_preview(state, with_format(2)));
  EXPECT_TRUE(export_page_svg(state, 1, 0));

  ASSERT_TRUE(export_preview(state, three_pages()));
  EXPECT_EQ(export_page_svg(state, 1, 0).error().display(),
            "bad request: preview 1 is out of date");
  EXPECT_TRUE(export_page_svg(state, 2, 0));
}

TEST(ExportPreview, AnOlderLayoutFinishingLastKeepsTheNewerPreview) {
  PreviewState state;
  // The starts alone fix which layout is older. The preview's number is given later, when a result
  // is kept: the newer one, started second, becomes preview 1.
  std::uint64_t older = start_preview(state);
  std::uint64_t newer = start_preview(state);
  ExportModel longer = three_pages();
  // A third chapter makes four pages against three, so the page count tells which book is kept.
  longer.content.push_back(Heading{HeadingRole::Chapter, std::nullopt, "Chapter 3", ""});
  auto newer_book = lay_out_preview(longer);
  auto older_book = lay_out_preview(three_pages());
  ASSERT_TRUE(newer_book && older_book);

  PreviewInfo kept = keep_preview(state, newer, *newer_book);
  EXPECT_EQ(kept.id, 1u);
  EXPECT_EQ(kept.pages, 4u);
  PreviewInfo late = keep_preview(state, older, *older_book);
  // The late answer names the preview that is kept, whose pages stay drawable.
  EXPECT_EQ(late.id, 1u);
  EXPECT_EQ(late.pages, 4u);
  // Page index 3 exists in the longer book only.
  EXPECT_TRUE(export_page_svg(state, 1, 3));

  auto next = export_preview(state, three_pages());
  ASSERT_TRUE(next);
  // The late layout took no number either.
  EXPECT_EQ(next->id, 2u);
  EXPECT_EQ(next->pages, 3u);
}

TEST(ExportPreview, RunsBesideAPdfExportOfTheSameModel) {
  PreviewState state;
  TempFolder folder;
  ExportModel model = three_pages();
  // Written by the preview thread alone and read after its join, so it needs no lock; the same
  // holds for pdf and the export thread.
  std::vector<std::uint64_t> ids;
  std::thread previews([&] {
    for (int i = 0; i < 4; ++i) {
      auto info = export_preview(state, model);
      // A failed ASSERT leaves only this lambda, not the test. The list of ids then stays short
      // and the comparison after the joins fails as well.
      ASSERT_TRUE(info);
      ids.push_back(info->id);
      ASSERT_TRUE(export_page_svg(state, info->id, 1));
    }
  });
  std::filesystem::path pdf;
  std::thread exports([&] {
    for (int i = 0; i < 2; ++i)
      pdf = write_pdf_of(model, folder, "book-" + std::to_string(i) + ".pdf");
  });
  previews.join();
  exports.join();
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  // The PDF has the preview's pages, and the export left the preview's id alone.
  EXPECT_EQ(page_sizes(pdf).size(), 3u);
  EXPECT_TRUE(export_page_svg(state, 4, 2));
}

TEST(ParagraphCache, DropsWhatTheLastThreeLayoutsDidNotUse) {
  // The cache is shared by the whole process and may hold paragraphs from other tests, so sizes
  // are compared with each other and never with a fixed count.
  auto& cache = layout::ParagraphCache::shared();
  ExportModel a = three_pages();
  ExportModel b = model_from(model_json("manuscript", false, "fr", prose(4, "fr")));
  ASSERT_TRUE(compile_book(a));
  // Three layouts in a row that don't use a's paragraphs are what it takes to drop them.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(compile_book(b));
  std::size_t only_b = cache.size();
  // A fourth layout of b finds its paragraphs in the cache and has nothing more to drop, so the
  // size stands still.
  ASSERT_TRUE(compile_book(b));
  EXPECT_EQ(cache.size(), only_b);
  ASSERT_TRUE(compile_book(a));
  EXPECT_GT(cache.size(), only_b);  // a's paragraphs had been dropped and are set again
}

TEST(ExportFailures, CarryTheStoppedTexts) {
  EXPECT_EQ(layout_stopped("cancelled").display(), "export: the layout stopped: cancelled");
  EXPECT_EQ(export_stopped("panicked").display(), "export: the export stopped: panicked");
}

}  // namespace
}  // namespace tansel::exports
