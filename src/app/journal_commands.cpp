// The crash journal's commands: no lock, the file work in the task.
#include "app/dirs.h"
#include "app/dispatcher.h"
#include "journal/commands.h"

namespace tansel::app {

void add_journal_commands(CommandTable& table) {
  table["journal_append"] = in_task([](CommandCall& call) {
    const auto& dirs = call.state<Dirs>();
    auto body = call.raw();
    if (!body) return call.fail(body.error());
    call.answer(journal::journal_append(dirs.journal, call.header("book-id"), *body).map([] {
      return nullptr;
    }),
                [&](std::nullptr_t) { call.answer_null(); });
  });
  table["journal_read"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const auto& dirs = call.state<Dirs>();
    call.answer(journal::journal_read(dirs.journal, id),
                [&](Bytes bytes) { call.answer_bytes(std::move(bytes)); });
  });
  table["journal_trim"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::uint64_t count = call.u64("count");
    const auto& dirs = call.state<Dirs>();
    call.answer(journal::journal_trim(dirs.journal, id, count).map([] { return nullptr; }),
                [&](std::nullptr_t) { call.answer_null(); });
  });
}

}  // namespace tansel::app
