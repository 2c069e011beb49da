// The window shell's own commands (declared in src/shell/commands.json): the application's
// names, the window actions, the restart, the clipboard as its owner offers it, the spell checker's
// languages, the dropped files (read off the main loop) and the updater, whose network and file
// work runs off the main loop too.
#include "shell/commands/shell_commands.h"

#include <gio/gio.h>

#include <memory>

#include "shell/clipboard_read.h"
#include "shell/file_drops.h"
#include "shell/shell.h"
#include "shell/spelling.h"

namespace tansel::shell {

void ShellCommands::app_version(Call& call, Shell& shell) {
  call.resolver.json(shell.config().version);
}

void ShellCommands::app_name(Call& call, Shell& shell) {
  call.resolver.json(shell.config().product_name);
}

void ShellCommands::app_identifier(Call& call, Shell& shell) {
  call.resolver.json(shell.config().identifier);
}

void ShellCommands::app_feedback_address(Call& call, Shell& shell) {
  call.resolver.json(shell.config().feedback_address);
}

void ShellCommands::window_minimize(Call& call, Shell& shell) {
  shell.minimize(call);
}

void ShellCommands::window_toggle_maximize(Call& call, Shell& shell) {
  shell.toggle_maximize(call);
}

void ShellCommands::window_close(Call& call, Shell& shell) {
  shell.close(call);
}

void ShellCommands::window_destroy(Call& call, Shell& shell) {
  shell.destroy(call);
}

void ShellCommands::window_start_dragging(Call& call, Shell& shell) {
  shell.start_dragging(call);
}

void ShellCommands::process_restart(Call& call, Shell& shell) {
  shell.restart(call);
}

void ShellCommands::clipboard_read_html(Call& call, Shell&) {
  read_clipboard_html([resolver = call.resolver](std::string html) { resolver.json(html); });
}

void ShellCommands::clipboard_read_text(Call& call, Shell&) {
  read_clipboard_text([resolver = call.resolver](std::string text) { resolver.json(text); });
}

void ShellCommands::clipboard_read_image(Call& call, Shell&) {
  read_clipboard_image(
      [resolver = call.resolver](Bytes image) { resolver.bytes(std::move(image)); });
}

void ShellCommands::window_dropped_files(Call& call, Shell& shell) {
  std::vector<std::string> uris;
  for (const auto& path : shell.dropped_paths()) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri != nullptr) uris.emplace_back(uri);
    g_free(uri);
  }
  call.resolver.json(uris);
}

namespace {

// What a dropped file's read needs on its worker thread, copied from the shell at the call.
struct DroppedFileRead {
  std::string uri;
  std::vector<std::string> dropped;
  std::uint64_t most = 0;
  Resolver resolver;
};

}  // namespace

void ShellCommands::window_read_dropped_file(Call& call, Shell& shell) {
  const nlohmann::json* args = call.json_args();
  if (args == nullptr || !args->is_object() || !args->contains("uri") ||
      !(*args)["uri"].is_string() || !args->contains("max") ||
      !(*args)["max"].is_number_unsigned()) {
    call.resolver.reply(
        Reply{Reply::Kind::BadCall, "invalid arguments: uri is a text, max a whole number"});
    return;
  }
  // Read on GLib's worker threads: a large file or a slow disk must not hold the window.
  auto read = std::make_unique<DroppedFileRead>(
      DroppedFileRead{(*args)["uri"].get<std::string>(), shell.dropped_paths(),
                      (*args)["max"].get<std::uint64_t>(), call.resolver});
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, read.release(),
                       [](gpointer data) { delete static_cast<DroppedFileRead*>(data); });
  g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
    const auto& job = *static_cast<const DroppedFileRead*>(data);
    auto bytes = read_dropped_file(job.uri, job.dropped, job.most);
    if (!bytes) {
      job.resolver.reply(Reply{Reply::Kind::Failure, bytes.error().display()});
    } else {
      job.resolver.bytes(std::move(*bytes));
    }
    g_task_return_boolean(running, TRUE);
  });
  g_object_unref(task);
}

namespace {

// A named argument that is a text, or nothing when it is absent or null; false when it is
// something else.
bool read_optional_text(const nlohmann::json& args, const char* key, std::string& text) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  text = found->get<std::string>();
  return true;
}

}  // namespace

void ShellCommands::webview_set_spelling_languages(Call& call, Shell& shell) {
  const nlohmann::json* args = call.json_args();
  std::string book;
  std::string interface_tag;
  if (args == nullptr || !args->is_object() || !args->contains("interface") ||
      !read_optional_text(*args, "book", book) ||
      !read_optional_text(*args, "interface", interface_tag)) {
    call.resolver.reply(
        Reply{Reply::Kind::BadCall, "invalid arguments: book is a text or null, interface a text"});
    return;
  }
  shell.use_spelling_dictionaries(spelling_dictionaries(book, interface_tag));
  call.resolver.json(nullptr);
}

namespace {

void answer_update(const Resolver& resolver, const Result<void>& done) {
  if (done) {
    resolver.json(nullptr);
  } else {
    resolver.reply(Reply{Reply::Kind::Failure, "update: " + done.error().detail()});
  }
}

}  // namespace

void ShellCommands::updater_check(Call& call, Shell& shell) {
  shell.updater().run_in_background([&updater = shell.updater(), resolver = call.resolver] {
    auto offer = updater.check();
    if (offer) {
      resolver.json(*offer ? nlohmann::json(**offer) : nlohmann::json());
    } else {
      answer_update(resolver, tl::unexpected(offer.error()));
    }
  });
}

void ShellCommands::updater_download(Call& call, Shell& shell) {
  shell.updater().run_in_background([&updater = shell.updater(), resolver = call.resolver] {
    answer_update(resolver, updater.download());
  });
}

void ShellCommands::updater_install(Call& call, Shell& shell) {
  shell.updater().run_in_background([&updater = shell.updater(), resolver = call.resolver] {
    answer_update(resolver, updater.install());
  });
}

}  // namespace tansel::shell
