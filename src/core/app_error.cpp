/*
 * Builds errors through one factory per kind of failure and turns them into text in two steps:
 * display() words the error by its kind, and serialize_app_error() wraps that line as a JSON
 * string. Most kinds carry just a detail text. TooNew and Import keep their data in fields of
 * their own and leave the detail empty, so they can only be read through display() or those
 * fields' accessors.
 */
#include "core/app_error.h"

#include <fmt/format.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace tansel {

// These spellings are read by the front end, so changing one changes what it receives: Encrypted
// is displayed as "import:encrypted". The views point at string literals and stay valid for the
// whole run.
std::string_view import_error_kind_name(ImportErrorKind kind) {
  switch (kind) {
    case ImportErrorKind::LegacyDoc:
      return "legacyDoc";
    case ImportErrorKind::Encrypted:
      return "encrypted";
    case ImportErrorKind::Pages:
      return "pages";
    case ImportErrorKind::Pdf:
      return "pdf";
    case ImportErrorKind::Rtf:
      return "rtf";
    case ImportErrorKind::Unsupported:
      return "unsupported";
    case ImportErrorKind::TooLarge:
      return "tooLarge";
    case ImportErrorKind::Corrupt:
      return "corrupt";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new enumerator has no name here.
  return "unsupported";
}

AppError AppError::io(std::string message) {
  return {Kind::Io, std::move(message)};
}
AppError AppError::io(const std::error_code& code) {
  return io(code.message());
}
// Takes an errno value. The text is copied into a string at once, since strerror may reuse its
// buffer on a later call.
AppError AppError::io_errno(int error_number) {
  return io(std::strerror(error_number));
}
AppError AppError::zip(std::string message) {
  return {Kind::Zip, std::move(message)};
}
AppError AppError::json(std::string message) {
  return {Kind::Json, std::move(message)};
}
AppError AppError::not_a_book(std::string text) {
  return {Kind::NotABook, std::move(text)};
}
AppError AppError::unknown_book(std::string id) {
  return {Kind::UnknownBook, std::move(id)};
}
AppError AppError::carry_failed(std::string text) {
  return {Kind::CarryFailed, std::move(text)};
}
AppError AppError::bad_request(std::string text) {
  return {Kind::BadRequest, std::move(text)};
}
AppError AppError::export_failed(std::string text) {
  return {Kind::Export, std::move(text)};
}
AppError AppError::capture(std::string text) {
  return {Kind::Capture, std::move(text)};
}

AppError AppError::too_new(std::uint32_t found, std::uint32_t known) {
  AppError error{Kind::TooNew, {}};
  error.found_ = found;
  error.known_ = known;
  return error;
}

AppError AppError::import_refused(ImportErrorKind kind) {
  AppError error{Kind::Import, {}};
  error.import_kind_ = kind;
  return error;
}

std::string AppError::display() const {
  switch (kind_) {
    case Kind::Io:
      return "disk: " + detail_;
    case Kind::Zip:
      return "archive: " + detail_;
    case Kind::Json:
      return "manifest: " + detail_;
    case Kind::NotABook:
      return "not an Tansel book: " + detail_;
    case Kind::TooNew:
      // With found 5 and known 3 this reads "this book uses format 5, this Tansel knows up to 3".
      return fmt::format("this book uses format {}, this Tansel knows up to {}", found_, known_);
    case Kind::UnknownBook:
      return fmt::format("no book {} in the library", detail_);
    case Kind::CarryFailed:
      return "archive: the other entries could not be kept: " + detail_;
    case Kind::BadRequest:
      return "bad request: " + detail_;
    case Kind::Export:
      return "export: " + detail_;
    case Kind::Capture:
      return "capture: " + detail_;
    case Kind::Import:
      return fmt::format("import:{}", import_error_kind_name(import_kind_));
  }
  return detail_;
}

std::string serialize_app_error(const AppError& error) {
  // Replace invalid UTF-8 (an OS message about an odd path) rather than failing to report.
  return nlohmann::json(error.display())
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tansel
