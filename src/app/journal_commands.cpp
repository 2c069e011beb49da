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
    call.answer(journal::journal_append(dirs.journal, call.header("book-id"), *body));
  });
  table["journal_read"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    call.answer(journal::journal_read(call.state<Dirs>().journal, id));
  });
  table["journal_trim"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::uint64_t count = call.u64("count");
    call.answer(journal::journal_trim(call.state<Dirs>().journal, id, count));
  });
}

}  // namespace tansel::app
