// The library and book commands, bound to their arguments and answers.
#include <mutex>

#include "app/dirs.h"
#include "app/dispatcher.h"
#include "app/states.h"
#include "library/commands.h"

namespace tansel::app {

namespace lib = library;

void add_library_commands(CommandTable& table) {
  table["library_folder"] = in_task([](CommandCall& call) {
    call.answer_json(lib::library_folder(call.state<lib::LibraryState>()));
  });
  table["library_list"] = in_task([](CommandCall& call) {
    call.answer(lib::library_list(call.state<lib::LibraryState>()),
                [&](const std::vector<lib::Entry>& entries) { call.answer_entries(entries); });
  });
  table["library_take_opened"] = in_task([](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto& pending = call.state<PendingOpen>();
    const auto take_books = [&pending] {
      const std::lock_guard lock(pending.lock);
      return std::exchange(pending.books, {});
    };
    call.answer(lib::library_take_opened(library, take_books),
                [&](const std::vector<lib::Entry>& entries) { call.answer_entries(entries); });
  });
  table["book_create"] = in_task([](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto body = call.raw();
    if (!body) return call.fail(body.error());
    call.answer(lib::book_create(library, *body),
                [&](const lib::Entry& entry) { call.answer_entry(entry); });
  });
  table["book_open"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    auto& library = call.state<lib::LibraryState>();
    const auto& dirs = call.state<Dirs>();
    call.answer(lib::book_open(library, dirs.backups, id),
                [&](Bytes snapshot) { call.answer_bytes(std::move(snapshot)); });
  });
  table["book_save"] = in_task([](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto body = call.raw();
    if (!body) return call.fail(body.error());
    call.answer(lib::book_save(library, *body),
                [&](const lib::Entry& entry) { call.answer_entry(entry); });
  });
  table["book_save_with_entries"] = in_task([](CommandCall& call) {
    auto& library = call.state<lib::LibraryState>();
    auto body = call.raw();
    if (!body) return call.fail(body.error());
    call.answer(lib::book_save_with_entries(library, *body),
                [&](const lib::Entry& entry) { call.answer_entry(entry); });
  });
  table["book_rename"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string title = call.text("title");
    call.answer(lib::book_rename(call.state<lib::LibraryState>(), id, title),
                [&](const lib::Entry& entry) { call.answer_entry(entry); });
  });
  table["book_duplicate"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string title = call.text("title");
    const std::string now = call.text("now");
    call.answer(lib::book_duplicate(call.state<lib::LibraryState>(), id, title, now),
                [&](const lib::Entry& entry) { call.answer_entry(entry); });
  });
  table["book_keep_before_format"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::uint32_t schema = call.u32("schema");
    auto& library = call.state<lib::LibraryState>();
    const auto& dirs = call.state<Dirs>();
    call.answer(
        lib::book_keep_before_format(library, dirs.backups, id, schema).map([] { return nullptr; }),
        [&](std::nullptr_t) { call.answer_null(); });
  });
  table["book_entry_names"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    call.answer(lib::book_entry_names(call.state<lib::LibraryState>(), id),
                [&](const std::vector<std::string>& names) { call.answer_json(names); });
  });
  table["book_entry_read"] = in_task([](CommandCall& call) {
    const std::string id = call.text("id");
    const std::string name = call.text("name");
    call.answer(lib::book_entry_read(call.state<lib::LibraryState>(), id, name),
                [&](Bytes bytes) { call.answer_bytes(std::move(bytes)); });
  });
}

}  // namespace tansel::app
