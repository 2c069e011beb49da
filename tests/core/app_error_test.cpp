/*
 * Pins the texts of AppError, both as display() gives them and as the JSON string made from them.
 * The texts are compared whole, so a change of wording, prefix or punctuation fails here.
 */
#include "core/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tansel {
namespace {

struct DisplayCase {
  AppError error;
  std::string text;
};

TEST(AppError, DisplaysEveryVariant) {
  // The import refusals read as codes and not as sentences: TooLarge gives import:tooLarge,
  // without a space and with a small first letter. A failed carry shares the archive prefix with a
  // zip error.
  const DisplayCase cases[] = {
      {AppError::io("No such file or directory"), "disk: No such file or directory"},
      {AppError::zip("Not a zip archive"), "archive: Not a zip archive"},
      {AppError::json("missing field `title`"), "manifest: missing field `title`"},
      {AppError::not_a_book("no mimetype"), "not an Tansel book: no mimetype"},
      {AppError::too_new(2, 1), "this book uses format 2, this Tansel knows up to 1"},
      {AppError::unknown_book("abc"), "no book abc in the library"},
      {AppError::carry_failed("crc"), "archive: the other entries could not be kept: crc"},
      {AppError::bad_request("message too short"), "bad request: message too short"},
      {AppError::export_failed("no font"), "export: no font"},
      {AppError::capture("no window"), "capture: no window"},
      {AppError::import_refused(ImportErrorKind::TooLarge), "import:tooLarge"},
      {AppError::import_refused(ImportErrorKind::LegacyDoc), "import:legacyDoc"},
      {AppError::import_refused(ImportErrorKind::Corrupt), "import:corrupt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

TEST(AppError, SerializesAsAJsonStringOfItsText) {
  EXPECT_EQ(serialize_app_error(AppError::bad_request("message too short")),
            "\"bad request: message too short\"");
  // The quotes inside the text are escaped, so the result is still one JSON string.
  EXPECT_EQ(serialize_app_error(AppError::bad_request("say \"hi\"")),
            R"("bad request: say \"hi\"")");
  // A message with broken UTF-8 still serializes.
  EXPECT_FALSE(serialize_app_error(AppError::io("bad \xff byte")).empty());
}

TEST(AppError, WrapsTheSystemsMessageForAMissingFile) {
  // The expected text comes from strerror, so this check does not depend on the C library's
  // wording.
  EXPECT_EQ(AppError::io_errno(ENOENT).display(), std::string("disk: ") + std::strerror(ENOENT));
  EXPECT_EQ(AppError::io(std::make_error_code(std::errc::no_such_file_or_directory)).kind(),
            AppError::Kind::Io);
}

}  // namespace
}  // namespace tansel
