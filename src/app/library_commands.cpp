// The library and book commands, bound to their arguments and answers.
#include <mutex>

#include "app/dirs.h"
#include "app/dispatcher.h"
#include "app/states.h"
#include "library/commands.h"

namespace tansel::app {

namespace lib = library;

namespace {

// A command whose input is one raw body; a JSON object is refused before the library is touched.
template <class Operation>
CommandBody with_raw_body(Operation operation) {
  return in_task([operation](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto body = call.raw();
    if (!body) return call.fail(body.error());
    call.answer(operation(library, *body));
  });
}

void add_reveal_commands(CommandTable& table) {
  table["library_reveal"] = in_task(
      [](CommandCall& call) { call.answer(lib::library_reveal(call.state<lib::LibraryState>())); });
  table["book_reveal"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    call.answer(lib::book_reveal(call.state<lib::LibraryState>(), id));
  });
  table["book_reveal_backups"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    call.answer(lib::book_reveal_backups(call.state<Dirs>().backups, id));
  });
}

}  // namespace

void add_library_commands(CommandTable& table) {
  table["library_folder"] = in_task([](CommandCall& call) {
    call.answer_json(lib::library_folder(call.state<lib::LibraryState>()));
  });
  table["library_list"] = in_task(
      [](CommandCall& call) { call.answer(lib::library_list(call.state<lib::LibraryState>())); });
  table["library_take_opened"] = in_task([](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto& pending = call.state<PendingOpen>();
    const auto take_books = [&pending] {
      const std::lock_guard lock(pending.lock);
      return std::exchange(pending.books, {});
    };
    call.answer(lib::library_take_opened(library, take_books));
  });
  table["book_create"] = with_raw_body(lib::book_create);
  table["book_save"] = with_raw_body(lib::book_save);
  table["book_save_with_entries"] = with_raw_body(lib::book_save_with_entries);
  table["book_open"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    auto& library = call.state<lib::LibraryState>();
    const Dirs& dirs = call.state<Dirs>();
    call.answer(lib::book_open(library, dirs.backups, dirs.journal, id));
  });
  table["book_rename"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string title = call.text("title");
    call.answer(lib::book_rename(call.state<lib::LibraryState>(), id, title));
  });
  table["book_duplicate"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string title = call.text("title");
    const std::string now = call.text("now");
    call.answer(lib::book_duplicate(call.state<lib::LibraryState>(), id, title, now));
  });
  table["book_keep_before_format"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::uint32_t schema = call.u32("schema");
    auto& library = call.state<lib::LibraryState>();
    call.answer(lib::book_keep_before_format(library, call.state<Dirs>().backups, id, schema));
  });
  table["book_entry_names"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    call.answer(lib::book_entry_names(call.state<lib::LibraryState>(), id));
  });
  table["book_entry_read"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string name = call.text("name");
    call.answer(lib::book_entry_read(call.state<lib::LibraryState>(), id, name));
  });
  add_reveal_commands(table);
}

}  // namespace tansel::app
