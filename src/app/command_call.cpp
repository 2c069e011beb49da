/*
 * Carries a command from its inputs to its reply. Arguments, body and headers are looked up in the
 * call held by the object, and the answer overloads turn each kind of result into JSON text or raw
 * bytes for the call's resolver. An error in a result goes out through fail, while reject sends a
 * plain text for a call whose inputs did not fit.
 */
#include "app/command_call.h"

#include <fmt/format.h>

#include <algorithm>

#include "library/framings.h"

namespace tansel::app {

namespace {

// By default dump throws on text that is not valid UTF-8; here bad bytes become the replacement
// character, so an odd file name cannot cost the whole answer. The -1 keeps the output on one
// line.
std::string dump_lossy(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A header value travels as visible ASCII, spaces and tabs only.
bool is_header_text(std::string_view value) {
  // Refuses DEL (127) and every byte from 128 up, so UTF-8 text beyond ASCII does not pass. An
  // empty value does.
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 32 && byte <= 126);
  });
}

}  // namespace

// Arguments that are not an object count as absent. A key holding JSON null is found, so its
// reader gets to see the null. The pointer leads into the call and is valid only as long as this
// object.
const nlohmann::json* CommandCall::find_argument(const char* key) const {
  const nlohmann::json* args = call_.json_args();
  if (args == nullptr || !args->is_object()) return nullptr;
  const auto it = args->find(key);
  return it == args->end() ? nullptr : &*it;
}

std::string CommandCall::missing_key(const char* key) const {
  return fmt::format("command {} missing required key {}", name(), key);
}

std::string CommandCall::invalid_argument(const char* key, const std::string& message) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, name(), message);
}

// The span views the body held by the call and copies nothing, so work that outlives this object
// needs its own copy.
Result<std::span<const std::uint8_t>> CommandCall::raw() const {
  const Bytes* body = call_.raw_body();
  if (body == nullptr) return tansel::fail(library::expected_raw_bytes());
  return std::span<const std::uint8_t>(*body);
}

// An absent header and an unreadable one give the same error. The view points into the call, as
// with raw().
Result<std::string_view> CommandCall::header_text(const char* name) const {
  const std::string* found = call_.header(name);
  if (found == nullptr || !is_header_text(*found)) {
    return tansel::fail(AppError::bad_request(fmt::format("missing header {}", name)));
  }
  return std::string_view(*found);
}

void CommandCall::reject(std::string text) const {
  call_.resolver.reply(shell::Reply{shell::Reply::Kind::BadCall, std::move(text)});
}

void CommandCall::answer_json_text(std::string compact_json) const {
  call_.resolver.reply(shell::Reply{shell::Reply::Kind::Json, std::move(compact_json)});
}

void CommandCall::answer_json_text(Result<std::string> compact_json) const {
  if (!compact_json) return fail(compact_json.error());
  answer_json_text(std::move(*compact_json));
}

// A command without a value still has to reply, and does so with JSON null.
void CommandCall::answer(Result<void> result) const {
  if (!result) return fail(result.error());
  // Spelled as std::string to match that overload exactly rather than leave a choice with the
  // Result one.
  answer_json_text(std::string("null"));
}

// Bytes go out as they are, without passing through JSON.
void CommandCall::answer(Result<Bytes> result) const {
  if (!result) return fail(result.error());
  call_.resolver.bytes(std::move(*result));
}

// The text is not JSON yet, so it is dumped to gain its quotes and escapes: a"b leaves as "a\"b".
// Handing it straight to answer_json_text would send a broken document.
void CommandCall::answer(Result<std::string> result) const {
  if (!result) return fail(result.error());
  answer_json_text(dump_lossy(*result));
}

void CommandCall::answer(Result<std::vector<std::string>> result) const {
  if (!result) return fail(result.error());
  answer_json_text(dump_lossy(*result));
}

void CommandCall::answer(Result<library::Entry> result) const {
  if (!result) return fail(result.error());
  answer_json_text(library::write_entry(*result, library::JsonStyle::Compact));
}

void CommandCall::answer(Result<std::vector<library::Entry>> result) const {
  if (!result) return fail(result.error());
  answer_json_text(library::write_entries(*result, library::JsonStyle::Compact));
}

void CommandCall::answer(Result<mcp::McpConnectionInfo> result) const {
  if (!result) return fail(result.error());
  answer_json_text(mcp::serialize_connection_info(*result));
}

// Three outcomes: an error fails the call, an empty optional answers null, and a value answers its
// object. The first star opens the result, the second the optional.
void CommandCall::answer(Result<std::optional<mcp::McpConnectionInfo>> result) const {
  if (!result) return fail(result.error());
  answer_json_text(*result ? mcp::serialize_connection_info(**result) : std::string("null"));
}

void CommandCall::answer(Result<exports::PreviewInfo> result) const {
  if (!result) return fail(result.error());
  answer_json_text(exports::preview_info_json(*result));
}

void CommandCall::answer(Result<exports::ExportedFile> result) const {
  if (!result) return fail(result.error());
  answer_json_text(exports::exported_file_json(*result));
}

void CommandCall::answer(Result<identity::Identity> result) const {
  if (!result) return fail(result.error());
  answer_json_text(identity::identity_to_json(*result));
}

void CommandCall::answer(Result<std::vector<trash::TrashItem>> result) const {
  if (!result) return fail(result.error());
  answer_json_text(trash::serialize_trash_items(*result));
}

void CommandCall::answer(Result<imports::ImportedDocument> result) const {
  if (!result) return fail(result.error());
  answer_json_text(imports::imported_document_to_json(std::move(*result)));
}

void CommandCall::answer(Result<imports::PendingMetas> result) const {
  if (!result) return fail(result.error());
  answer_json_text(dump_lossy(nlohmann::json(std::move(*result))));
}

}  // namespace tansel::app
