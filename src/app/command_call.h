// One running command: its arguments taken from the call, its shared states, and its answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "core/atomic_file.h"
#include "core/runtime.h"
#include "library/records.h"
#include "shell/app_handle.h"
#include "shell/call.h"

namespace tansel::app {

// Arguments that do not fit the command: the window shell refuses the call in its own words and
// the command does not run. Thrown only while the arguments are taken, caught by the dispatcher.
struct ArgumentError {
  std::string text;
};

class CommandCall {
 public:
  CommandCall(shell::Call call, core::Runtime& runtime)
      : call_(std::move(call)), runtime_(&runtime) {}

  const std::string& name() const { return call_.name; }
  core::Runtime& runtime() const { return *runtime_; }
  shell::Call& call() { return call_; }

  // Named JSON arguments; a missing or mistyped one throws ArgumentError.
  std::string text(const char* key) const;
  std::uint32_t u32(const char* key) const;
  std::uint64_t u64(const char* key) const;
  const nlohmann::json& value(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;

  // The raw body, or BadRequest "expected raw bytes" when the call carried JSON.
  Result<std::span<const std::uint8_t>> raw() const;
  // A request header by its lower-case name.
  std::optional<std::string_view> header(const char* name) const;

  // A shared state registered at setup; throws ArgumentError when there is none.
  template <class T>
  T& state() const {
    auto found = call_.app == nullptr ? nullptr : call_.app->states().get<T>();
    if (!found) throw ArgumentError{"the state that " + call_.name + " needs is not registered"};
    return *found;
  }

  // The answers: exactly one per call.
  void answer_null() const;
  void answer_json_text(std::string compact_json) const;
  void answer_json(const nlohmann::json& value) const;
  void answer_bytes(Bytes bytes) const;
  void answer_entry(const library::Entry& entry) const;
  void answer_entries(const std::vector<library::Entry>& entries) const;
  void fail(const AppError& error) const { call_.resolver.fail(error); }
  void reject(std::string text) const;

  // Answers a result: its value in the command's form, its error as the failure.
  void answer(Result<void> result) const;
  void answer(Result<Bytes> result) const;
  void answer(Result<library::Entry> result) const;
  void answer(Result<std::vector<library::Entry>> result) const;
  void answer(Result<std::vector<std::string>> result) const;

 private:
  void answer_json_text_or_fail(Result<std::string> text) const;
  const nlohmann::json& argument(const char* key, const char* expected) const;

  shell::Call call_;
  core::Runtime* runtime_;
};

}  // namespace tansel::app
