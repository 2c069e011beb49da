// The import command bodies: a reading runs on the blocking pool while its task waits; the
// launch manuscripts are taken under PendingOpen's lock; the pending-import files are read and
// written directly in the task, without any lock.
#include "app/commands/import_commands.h"

#include <mutex>
#include <utility>

#include "import/sniffing.h"
#include "library/framings.h"

namespace tansel::app {

core::asio::awaitable<Result<imports::ImportedDocument>> ImportCommands::import_read(
    CommandCall& call, std::string path) {
  co_return co_await core::run_blocking(
      call.runtime(), [&path] { return imports::read_document_at(path); }, imports::import_stopped);
}

// The call keeps the body alive until it is answered, so the job reads it where it lies.
core::asio::awaitable<Result<imports::ImportedDocument>> ImportCommands::import_read_bytes(
    CommandCall& call, std::span<const std::uint8_t> body) {
  const auto message = library::parse_name_message(body);
  if (!message) co_return fail(message.error());
  co_return co_await core::run_blocking(
      call.runtime(), [&message] { return imports::read_document(message->file, message->name); },
      imports::import_stopped);
}

Result<std::vector<std::string>> ImportCommands::import_take_opened(CommandCall&,
                                                                    PendingOpen& pending) {
  std::vector<std::filesystem::path> taken;
  {
    const std::lock_guard lock(pending.lock);
    taken = std::exchange(pending.documents, {});
  }
  return imports::manuscript_texts(taken);
}

Result<void> ImportCommands::import_pending_save(CommandCall&, std::span<const std::uint8_t> body,
                                                 Dirs& dirs) {
  return imports::import_pending_save(dirs.pending_imports, body);
}

Result<imports::PendingMetas> ImportCommands::import_pending_list(CommandCall&, Dirs& dirs) {
  return imports::import_pending_list(dirs.pending_imports);
}

Result<Bytes> ImportCommands::import_pending_load(CommandCall&, std::string id, Dirs& dirs) {
  return imports::load_pending_import(dirs.pending_imports, id);
}

Result<void> ImportCommands::import_pending_drop(CommandCall&, std::string id, Dirs& dirs) {
  return imports::drop_pending_import(dirs.pending_imports, id);
}

}  // namespace tansel::app
