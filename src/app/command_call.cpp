#include "app/command_call.h"

#include <fmt/format.h>

#include <limits>

#include "library/framings.h"

namespace tansel::app {

namespace {

std::string dump_lossy(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

const nlohmann::json& CommandCall::argument(const char* key, const char* expected) const {
  const nlohmann::json* args = call_.json_args();
  if (args == nullptr || !args->is_object()) {
    throw ArgumentError{fmt::format("invalid arguments of {}: expected a JSON object", name())};
  }
  const auto it = args->find(key);
  if (it == args->end()) {
    throw ArgumentError{
        fmt::format("invalid arguments of {}: missing {} ({})", name(), key, expected)};
  }
  return *it;
}

std::string CommandCall::text(const char* key) const {
  const auto& value = argument(key, "a text");
  if (!value.is_string()) {
    throw ArgumentError{fmt::format("invalid arguments of {}: {} must be a text", name(), key)};
  }
  return value.get<std::string>();
}

std::uint64_t CommandCall::u64(const char* key) const {
  const auto& value = argument(key, "an unsigned integer");
  const bool non_negative_integer =
      value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
  if (!non_negative_integer) {
    throw ArgumentError{
        fmt::format("invalid arguments of {}: {} must be an unsigned integer", name(), key)};
  }
  return value.get<std::uint64_t>();
}

std::uint32_t CommandCall::u32(const char* key) const {
  const std::uint64_t wide = u64(key);
  if (wide > std::numeric_limits<std::uint32_t>::max()) {
    throw ArgumentError{fmt::format("invalid arguments of {}: {} is too large", name(), key)};
  }
  return static_cast<std::uint32_t>(wide);
}

const nlohmann::json& CommandCall::value(const char* key) const {
  return argument(key, "a value");
}

std::optional<std::string> CommandCall::optional_text(const char* key) const {
  const nlohmann::json* args = call_.json_args();
  if (args == nullptr || !args->contains(key) || (*args)[key].is_null()) return std::nullopt;
  return text(key);
}

Result<std::span<const std::uint8_t>> CommandCall::raw() const {
  const Bytes* body = call_.raw_body();
  if (body == nullptr) return tansel::fail(library::expected_raw_bytes());
  return std::span<const std::uint8_t>(*body);
}

std::optional<std::string_view> CommandCall::header(const char* name) const {
  const std::string* found = call_.header(name);
  if (found == nullptr) return std::nullopt;
  return std::string_view(*found);
}

void CommandCall::answer_null() const {
  answer_json_text("null");
}

void CommandCall::answer_json_text(std::string compact_json) const {
  call_.resolver.reply(shell::Reply{shell::Reply::Kind::Json, std::move(compact_json)});
}

void CommandCall::answer_json(const nlohmann::json& value) const {
  answer_json_text(dump_lossy(value));
}

void CommandCall::answer_bytes(Bytes bytes) const {
  call_.resolver.bytes(std::move(bytes));
}

void CommandCall::answer_entry(const library::Entry& entry) const {
  answer_json_text_or_fail(library::write_entry(entry, library::JsonStyle::Compact));
}

void CommandCall::answer_entries(const std::vector<library::Entry>& entries) const {
  answer_json_text_or_fail(library::write_entries(entries, library::JsonStyle::Compact));
}

void CommandCall::answer_json_text_or_fail(Result<std::string> text) const {
  if (!text) return fail(text.error());
  answer_json_text(std::move(*text));
}

void CommandCall::answer(Result<void> result) const {
  if (!result) return fail(result.error());
  answer_null();
}

void CommandCall::answer(Result<Bytes> result) const {
  if (!result) return fail(result.error());
  answer_bytes(std::move(*result));
}

void CommandCall::answer(Result<library::Entry> result) const {
  if (!result) return fail(result.error());
  answer_entry(*result);
}

void CommandCall::answer(Result<std::vector<library::Entry>> result) const {
  if (!result) return fail(result.error());
  answer_entries(*result);
}

void CommandCall::answer(Result<std::vector<std::string>> result) const {
  if (!result) return fail(result.error());
  answer_json(*result);
}

void CommandCall::reject(std::string text) const {
  call_.resolver.reply(shell::Reply{shell::Reply::Kind::BadCall, std::move(text)});
}

}  // namespace tansel::app
