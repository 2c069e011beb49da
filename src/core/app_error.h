// The one error type of the back end and the text the front end receives for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <tl/expected.hpp>

namespace tansel {

// Why a file cannot be imported; the display name is what the front end reads back.
enum class ImportErrorKind {
  LegacyDoc,
  Encrypted,
  Pages,
  Pdf,
  Rtf,
  Unsupported,
  TooLarge,
  Corrupt
};

std::string_view import_error_kind_name(ImportErrorKind kind);

class AppError {
 public:
  enum class Kind {
    Io,
    Zip,
    Json,
    NotABook,
    TooNew,
    UnknownBook,
    CarryFailed,
    BadRequest,
    Export,
    Capture,
    Import,
  };

  // `message` is the operating system's or the library's own wording of the failure.
  static AppError io(std::string message);
  static AppError io(const std::error_code& code);
  static AppError io_errno(int error_number);
  static AppError zip(std::string message);
  static AppError json(std::string message);
  static AppError not_a_book(std::string text);
  static AppError too_new(std::uint32_t found, std::uint32_t known);
  static AppError unknown_book(std::string id);
  static AppError carry_failed(std::string text);
  static AppError bad_request(std::string text);
  static AppError export_failed(std::string text);
  static AppError capture(std::string text);
  static AppError import_refused(ImportErrorKind kind);

  Kind kind() const { return kind_; }
  // The payload text (the wrapped message, the id, or the operation's own text).
  const std::string& detail() const { return detail_; }
  std::uint32_t found() const { return found_; }
  std::uint32_t known() const { return known_; }
  ImportErrorKind import_kind() const { return import_kind_; }

  // The display text: one line, no final period.
  std::string display() const;

  bool operator==(const AppError&) const = default;

 private:
  AppError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
  std::uint32_t found_ = 0;
  std::uint32_t known_ = 0;
  ImportErrorKind import_kind_ = ImportErrorKind::Unsupported;
};

// The JSON string (quoted and escaped) that carries the display text to the front end.
std::string serialize_app_error(const AppError& error);

template <class T>
using Result = tl::expected<T, AppError>;

// `return fail(AppError::...)` from a function returning Result<T>.
inline tl::unexpected<AppError> fail(AppError error) {
  return tl::unexpected<AppError>(std::move(error));
}

}  // namespace tansel
