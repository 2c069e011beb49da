// An application handle for tests: the states, and events dropped.
#pragma once

#include "shell/app_handle.h"

namespace tansel::app {

class TestAppHandle final : public shell::AppHandle {
 public:
  shell::StateRegistry& states() override { return states_; }
  void emit(const std::string&, nlohmann::json) override {}

 private:
  shell::StateRegistry states_;
};

}  // namespace tansel::app
