// One lock per book for its crash journal. A read cuts a torn tail off the file and an append
// undoes a failed write by the length it added, so the commands of one book must never overlap:
// a read during an append would take the append's unfinished bytes for a torn tail.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tansel::journal {

class BookLocks {
 public:
  // The lock of a book's journal; the same book always gets the same lock.
  std::mutex& of(std::string_view book_id);

 private:
  std::mutex guard_;
  // Never shrinks: one small lock per book opened in this run.
  std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks_;
};

}  // namespace tansel::journal
