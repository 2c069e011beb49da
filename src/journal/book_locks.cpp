/*
 * Finds or makes a book's mutex under `guard_`; the returned reference stays valid because entries
 * are never erased.
 */
#include "journal/book_locks.h"

namespace tansel::journal {

std::mutex& BookLocks::of(std::string_view book_id) {
  std::scoped_lock hold(guard_);
  auto found = locks_.find(book_id);
  if (found == locks_.end()) {
    found = locks_.emplace(std::string(book_id), std::make_unique<std::mutex>()).first;
  }
  return *found->second;
}

}  // namespace tansel::journal
