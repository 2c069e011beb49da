/*
 * Keeps a secret token and a port-and-token record on disk. Both go through the same replacement
 * path: a private sibling file is written, flushed, closed and renamed over the target. Reading is
 * strict: a token file that fails a check is replaced by a new token, while a connection file that
 * fails one gives nothing. The connection file is parsed by a streaming reader which follows depth
 * and position instead of building a document.
 */
#include "mcp/files.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/ids.h"
#include "mcp/white_space.h"
#include "platform/file_io.h"
#include "platform/random.h"

namespace tansel::mcp {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTokenBytes = 32;
// Each byte takes two hex digits, so 32 bytes give 64.
constexpr std::size_t kTokenDigits = 2 * kTokenBytes;
// Group and others: a token file any of them may read is no secret any more.
constexpr std::uint32_t kShared = 077;
// A token with white space around it, and a connection file with its few short members.
constexpr std::uint64_t kMaxTokenFileBytes = 4096;
constexpr std::uint64_t kMaxMcpFileBytes = 64 << 10;

fs::path sibling_of(const fs::path& target) {
  fs::path sibling = target;
  // `+=` extends the file name without adding a separator: `mcp.json` becomes `mcp.json.writing`
  // in the same folder, so the rename does not cross file systems.
  sibling += ".writing";
  return sibling;
}

Result<void> write_sibling(const fs::path& sibling, const fs::path& target,
                           std::string_view bytes) {
  // A file or link left by an interrupted write is cleared so that creation starts from a new
  // entry. An entry of another kind, such as a folder, is not removed here.
  if (auto kind = platform::entry_kind(sibling);
      kind && (*kind == platform::EntryKind::RegularFile || *kind == platform::EntryKind::Link)) {
    if (auto removed = platform::remove_file(sibling); !removed) return removed;
  }
  auto file = platform::FileHandle::create_private(sibling);
  if (!file) return fail(file.error());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (auto written = file->write_all({data, bytes.size()}); !written) return written;
  // The bytes reach the disk before the rename. In the other order, a crash could leave the
  // target's name on an empty or partial file.
  if (auto flushed = file->flush(); !flushed) return flushed;
  if (auto closed = file->close(); !closed) return closed;
  return platform::rename_replace(sibling, target);
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A stored token, when the file is a private regular file holding one.
std::optional<std::string> stored_token(const fs::path& path) {
  auto file = platform::FileHandle::open_regular(path);
  if (!file || !*file) return std::nullopt;
  // The permissions come from the open handle, not from the path, so the file checked is the file
  // read.
  const auto permissions = (*file)->permissions();
  // Mode 0640 leaves 040 under the mask and is refused; 0600 leaves 0.
  if (!permissions || (*permissions & kShared) != 0) return std::nullopt;
  const auto bytes = (*file)->read_rest(kMaxTokenFileBytes);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::string_view token = trim_white_space(text);
  // Measured after trimming, so 64 digits followed by a line end still pass.
  if (token.size() != kTokenDigits) return std::nullopt;
  for (const char c : token) {
    if (!is_hex_digit(c)) return std::nullopt;
  }
  return std::string(token);
}

// Reads the connection file's record without building a value: only the top level is
// looked at, so a passed-over member may nest to any depth.
class McpFileReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<McpFile> record() const {
    // Meant for after a successful parse. `{"port":1}` and `[1]` are well-formed but lack the
    // token, so they give nothing.
    if (top_ == Top::None || !port_ || !token_) return std::nullopt;
    if (top_ == Top::Array && index_ != 2) return std::nullopt;
    return McpFile{*port_, *token_};
  }

  // In these callbacks, returning false ends the parse and makes it fail as a whole.
  bool null() override { return other_value(); }
  bool boolean(bool) override { return other_value(); }
  bool number_integer(number_integer_t) override { return other_value(); }
  bool number_float(number_float_t, const string_t&) override { return other_value(); }
  bool binary(binary_t&) override { return other_value(); }
  bool number_unsigned(number_unsigned_t value) override {
    // The parser reports -1 as a signed integer and 1.0 as a float, so neither gets here and both
    // are refused as a port.
    if (depth_ != 1 || slot() != Slot::Port) return other_value();
    // 65535 passes; 65536 ends the parse before the cast could wrap it to 0.
    if (value > 0xFFFF) return false;
    port_ = static_cast<std::uint16_t>(value);
    return next();
  }
  bool string(string_t& value) override {
    if (depth_ != 1 || slot() != Slot::Token) return other_value();
    token_ = value;
    return next();
  }
  bool start_object(std::size_t) override { return open(Top::Object); }
  bool start_array(std::size_t) override { return open(Top::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Keys of nested objects are ignored: in `{"x":{"port":1},"port":2}` the port is 2 and counts
    // as seen once.
    if (depth_ != 1) return true;
    key_ = Slot::Other;
    if (name == "port") {
      // A repeated key refuses the file instead of letting the last value win.
      if (seen_port_) return false;
      seen_port_ = true;
      key_ = Slot::Port;
    } else if (name == "token") {
      if (seen_token_) return false;
      seen_token_ = true;
      key_ = Slot::Token;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Top { None, Object, Array };
  enum class Slot { Other, Port, Token };

  // What the next top-level value stands for: by its key in an object, by its position in an
  // array.
  Slot slot() const {
    if (top_ == Top::Object) return key_;
    if (index_ == 0) return Slot::Port;
    return index_ == 1 ? Slot::Token : Slot::Other;
  }
  // A value that is not the port or the token where one is expected refuses the file.
  bool other_value() {
    if (depth_ == 0) return false;
    if (depth_ == 1 && slot() != Slot::Other) return false;
    // Values deeper than the top level are passed over without moving the array position.
    return depth_ > 1 || next();
  }
  bool next() {
    // The port moves the index to 1 and the token to 2; a third element would make it 3 and
    // refuses the array.
    if (top_ == Top::Array && ++index_ > 2) return false;
    return true;
  }
  bool open(Top kind) {
    if (depth_ == 0) {
      top_ = kind;
    } else if (depth_ == 1 && (slot() != Slot::Other || !next())) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  Top top_ = Top::None;
  // 0 before the outer bracket, 1 among its direct members, more inside nested values.
  std::size_t depth_ = 0;
  std::size_t index_ = 0;
  Slot key_ = Slot::Other;
  bool seen_port_ = false;
  bool seen_token_ = false;
  std::optional<std::uint16_t> port_;
  std::optional<std::string> token_;
};

}  // namespace

Result<void> write_private_file(const fs::path& target, std::string_view bytes) {
  const fs::path sibling = sibling_of(target);
  if (auto written = write_sibling(sibling, target, bytes); !written) {
    // The result is ignored so that the caller gets the error of the write itself.
    static_cast<void>(platform::remove_file(sibling));
    return written;
  }
  // The rename is done; a folder that cannot be flushed keeps it all the same.
  static_cast<void>(platform::flush_folder(platform::folder_of(target)));
  return {};
}

std::string serialize_mcp_file(const McpFile& file) {
  return "{\"port\":" + std::to_string(file.port) +
         ",\"token\":" + nlohmann::json(file.token).dump() + "}";
}

Result<void> write_mcp_file(const fs::path& path, const McpFile& file) {
  return write_private_file(path, serialize_mcp_file(file));
}

Result<std::string> new_mcp_token(const fs::path& path) {
  std::array<std::uint8_t, kTokenBytes> bytes{};
  // There is no fallback: without random bytes the call fails before a file is touched.
  if (auto drawn = platform::fill_random(bytes); !drawn) {
    return fail(AppError::io("no secure random source: " + drawn.error().detail()));
  }
  std::string token = hex_lower(bytes);
  // The token is returned only once it is stored, so the caller never holds one that the file
  // lacks.
  if (auto written = write_private_file(path, token); !written) return fail(written.error());
  return token;
}

Result<std::string> read_mcp_token(const fs::path& path) {
  // A missing file, one that others can read and one with a malformed token all end the same way:
  // a new token replaces the old, which is no longer the stored one.
  if (auto token = stored_token(path)) return *token;
  return new_mcp_token(path);
}

std::optional<McpFile> parse_mcp_file(std::string_view text) {
  // The JSON reader would pass over a byte-order mark; the file never starts with one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  McpFileReader reader;
  try {
    // Syntax errors come back as false through parse_error(). The parse is strict by default, so
    // text after the closing bracket fails too.
    if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return reader.record();
}

std::optional<McpFile> read_mcp_file(const fs::path& path) {
  const auto bytes = platform::read_data_file(path, kMaxMcpFileBytes);
  // The outer test covers a failed read, the inner one a read that gave no data.
  if (!bytes || !*bytes) return std::nullopt;
  return parse_mcp_file({reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()});
}

}  // namespace tansel::mcp
