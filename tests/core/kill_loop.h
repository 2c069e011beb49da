// Kills a child that writes a file over and over, at random moments, to show that the file
// always holds one complete version.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace tansel::testing {

// `write(i)` runs in the child for i = 1, 2, ... and returns false on failure; `check()` runs
// in the parent after each kill and answers whether a write was interrupted (a sibling left).
// Answers the number of rounds in which a kill landed inside a write.
inline int kill_while_writing(int rounds, int max_delay_us,
                              const std::function<bool(unsigned)>& write,
                              const std::function<bool()>& check) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, max_delay_us);
  int interrupted = 0;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = ::fork();
    if (child < 0) {
      ADD_FAILURE() << "fork failed";
      return interrupted;
    }
    if (child == 0) {
      for (unsigned i = 1;; ++i) {
        if (!write(i)) ::_exit(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      ADD_FAILURE() << "the writer failed on its own in round " << round;
      return interrupted;
    }
    interrupted += check() ? 1 : 0;
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) {
      return interrupted;
    }
  }
  return interrupted;
}

}  // namespace tansel::testing
