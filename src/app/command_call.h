// One running command: its inputs taken from the call, its shared states, and its answer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/argument_reader.h"
#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/runtime.h"
#include "export/commands.h"
#include "identity/record.h"
#include "import/commands.h"
#include "library/records.h"
#include "mcp/connection_info.h"
#include "shell/app_handle.h"
#include "shell/call.h"
#include "trash/records.h"

namespace tansel::app {

// Inputs that do not fit the command: the window shell refuses the call in its own words and
// the command does not run. Thrown only while the inputs are taken, caught by the dispatcher.
struct ArgumentError {
  std::string text;
};

class CommandCall {
 public:
  CommandCall(shell::Call call, core::Runtime& runtime)
      : call_(std::move(call)), runtime_(&runtime) {}

  const std::string& name() const { return call_.name; }
  core::Runtime& runtime() const { return *runtime_; }
  // The application the call came from (its events), or null outside the window shell.
  shell::AppHandle* app() const { return call_.app; }

  // A named JSON argument read by `read`; an absent one throws "command {command} missing
  // required key {argument}", one that does not read "invalid args `{argument}` for command
  // `{command}`: {message}".
  template <class Reader>
  auto argument(const char* key, Reader read) const {
    const nlohmann::json* value = find_argument(key);
    if (value == nullptr) throw ArgumentError{missing_key(key)};
    return take(key, read(*value));
  }
  // The same, but an absent argument is the type's empty value.
  template <class Reader>
  auto optional_argument(const char* key, Reader read) const {
    const nlohmann::json* value = find_argument(key);
    using Value = typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type;
    if (value == nullptr) return Value{};
    return take(key, read(*value));
  }

  // The raw body, or BadRequest "expected raw bytes" when the call carried JSON.
  Result<std::span<const std::uint8_t>> raw() const;
  // A request header's text by its lower-case name: BadRequest "missing header {name}" when
  // the request has none or its value holds a byte other than a tab or visible ASCII.
  Result<std::string_view> header_text(const char* name) const;

  // A shared state registered at setup; throws ArgumentError when there is none.
  template <class T>
  T& state() const {
    auto found = call_.app == nullptr ? nullptr : call_.app->states().get<T>();
    if (!found) throw ArgumentError{"the state that " + call_.name + " needs is not registered"};
    return *found;
  }

  void fail(const AppError& error) const { call_.resolver.fail(error); }
  void reject(std::string text) const;

  // Answers a result in the command's form, its error as the failure: exactly once per call.
  void answer(Result<void> result) const;
  void answer(Result<Bytes> result) const;
  void answer(Result<std::string> result) const;
  void answer(Result<std::vector<std::string>> result) const;
  void answer(Result<library::Entry> result) const;
  void answer(Result<std::vector<library::Entry>> result) const;
  void answer(Result<exports::PreviewInfo> result) const;
  void answer(Result<exports::ExportedFile> result) const;
  void answer(Result<identity::Identity> result) const;
  void answer(Result<std::vector<trash::TrashItem>> result) const;
  void answer(Result<imports::ImportedDocument> result) const;
  void answer(Result<imports::PendingMetas> result) const;
  void answer(Result<mcp::McpConnectionInfo> result) const;
  void answer(Result<std::optional<mcp::McpConnectionInfo>> result) const;

 private:
  const nlohmann::json* find_argument(const char* key) const;
  std::string missing_key(const char* key) const;
  std::string invalid_argument(const char* key, const std::string& message) const;

  template <class T>
  T take(const char* key, Read<T> read) const {
    if (!read) throw ArgumentError{invalid_argument(key, read.error())};
    return std::move(*read);
  }

  void answer_json_text(std::string compact_json) const;
  void answer_json_text(Result<std::string> compact_json) const;

  shell::Call call_;
  core::Runtime* runtime_;
};

}  // namespace tansel::app
