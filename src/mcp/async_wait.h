// Waiting inside a task without holding a thread: a lock with one permit that may be held
// across waits, and a one-time event.
#pragma once

// clang-format off
#include <utility>  // before Asio with g++ 12
// clang-format on

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tansel::mcp {

namespace asio = boost::asio;

namespace detail {

// Suspends the calling task until `park` hands the returned resumption to someone who calls it
// (at once, or later from any thread); the task then resumes on its own executor.
template <class Park>
asio::awaitable<void> suspend(Park park) {
  return asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [park = std::move(park)](auto handler) mutable {
        auto held = std::make_shared<decltype(handler)>(std::move(handler));
        park([held] {
          auto executor = asio::get_associated_executor(*held);
          asio::post(executor, [held] { (*held)(); });
        });
      },
      asio::use_awaitable);
}

}  // namespace detail

class AsyncLock {
 public:
  // Releases the permit when it goes out of scope.
  class Guard {
   public:
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_ != nullptr) lock_->release();
    }

   private:
    AsyncLock* lock_;
  };

  asio::awaitable<Guard> acquire() {
    co_await detail::suspend([this](std::function<void()> resume) {
      std::unique_lock lock(mutex_);
      if (!held_) {
        held_ = true;
        lock.unlock();
        resume();
      } else {
        waiting_.push_back(std::move(resume));
      }
    });
    co_return Guard(this);
  }

 private:
  void release() {
    std::unique_lock lock(mutex_);
    if (waiting_.empty()) {
      held_ = false;
      return;
    }
    // The permit passes straight to the next waiter.
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    next();
  }

  std::mutex mutex_;
  bool held_ = false;
  std::deque<std::function<void()>> waiting_;
};

// Set once; every wait before or after the set ends once it is set.
class AsyncEvent {
 public:
  void set() {
    std::deque<std::function<void()>> woken;
    {
      const std::lock_guard lock(mutex_);
      set_ = true;
      woken.swap(waiting_);
    }
    for (auto& resume : woken) resume();
  }

  asio::awaitable<void> wait() {
    return detail::suspend([this](std::function<void()> resume) {
      std::unique_lock lock(mutex_);
      if (set_) {
        lock.unlock();
        resume();
      } else {
        waiting_.push_back(std::move(resume));
      }
    });
  }

 private:
  std::mutex mutex_;
  bool set_ = false;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace tansel::mcp
