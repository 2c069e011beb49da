// The asynchronous runtime: worker threads that run every command as a task, and a separate
// pool of blocking threads for heavy work (imports, exports, layouts, captures).
#pragma once

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/app_error.h"

namespace tansel::core {

namespace asio = boost::asio;

class Runtime {
 public:
  Runtime(unsigned worker_threads, unsigned blocking_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context() { return context_; }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a task on the workers and lets go of it. An exception that escapes the task is
  // written to standard error; it never takes the process down.
  void spawn(asio::awaitable<void> task);

  // Stops the workers and the pool and waits for their threads.
  void stop();

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
  bool stopped_ = false;
};

// Runs `work` (returning Result<T>) on the blocking pool and resumes the task on the runtime.
// An exception thrown by the work becomes `stopped(what)`, e.g. "the export stopped: ...".
template <class Work, class T = typename std::invoke_result_t<Work>::value_type>
asio::awaitable<Result<T>> run_blocking(Runtime& runtime, Work work,
                                        std::function<AppError(std::string)> stopped) {
  co_await asio::post(runtime.blocking_pool(), asio::use_awaitable);
  Result<T> result = [&]() -> Result<T> {
    try {
      return work();
    } catch (const std::exception& error) {
      return fail(stopped(error.what()));
    } catch (...) {
      return fail(stopped("unknown failure"));
    }
  }();
  co_await asio::post(runtime.context(), asio::use_awaitable);
  co_return result;
}

}  // namespace tansel::core
