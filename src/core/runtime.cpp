/*
 * Runs one io_context on several threads, which a work guard keeps from returning while idle,
 * until stop ends them and the blocking pool.
 */
#include "core/runtime.h"

#include <fmt/format.h>

#include <cstdio>

namespace tansel::core {

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : work_(asio::make_work_guard(context_)), blocking_(blocking_threads) {
  workers_.reserve(worker_threads);
  for (unsigned i = 0; i < worker_threads; ++i) {
    workers_.emplace_back([this] { context_.run(); });
  }
}

Runtime::~Runtime() {
  stop();
}

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(context_, std::move(task), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      fmt::print(stderr, "a task failed: {}\n", e.what());
    } catch (...) {
      fmt::print(stderr, "a task failed\n");
    }
  });
}

void Runtime::stop() {
  // Lets the destructor follow an explicit stop without joining the threads twice.
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  // Handlers still queued are abandoned, not drained. A worker must not call stop, since it would
  // join itself.
  context_.stop();
  for (auto& worker : workers_) worker.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace tansel::core
