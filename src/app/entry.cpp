#include "app/entry.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/config.h"
#include "app/dispatcher.h"
#include "app/setup.h"
#include "app/subsystem_hooks.h"
#include "platform/file_io.h"
#include "shell/shell.h"

namespace tansel::app {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// The exit status of a start-up that could not build its configuration.
constexpr int kContextFailed = 101;
// Commands are short file operations; heavy work (imports, exports, layouts) has its own pool.
constexpr unsigned kWorkerThreads = 4;
constexpr unsigned kBlockingThreads = 4;

// Builds the configuration and the asset table on a thread with an 8 MiB stack and waits for
// it; nothing when the thread cannot be made.
std::optional<Result<shell::AppContext>> build_context_on_own_thread() {
  struct Job {
    std::optional<Result<shell::AppContext>> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        static_cast<Job*>(data)->context = build_context(shell::embedded_assets());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (made != 0) return std::nullopt;
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

int run(const std::vector<std::string>& arguments, shell::CommandEntry extra_commands,
        const ConfigHook& configure) {
  shell::ShellBuilder builder;
  builder.setup([arguments](shell::AppHandle& app) { return setup_app(app, arguments); });
  // The runtime outlives the window shell: tasks still running at exit are stopped after it.
  core::Runtime runtime(kWorkerThreads, kBlockingThreads);
  builder.invoke_handler([extra = std::move(extra_commands), &runtime](shell::Call& call) {
    return (extra && extra(call)) || invoke_handler(runtime, call);
  });
  builder.on_exit([&runtime](shell::AppHandle& app) { stop_mcp_endpoint(app, runtime); });

  auto context = build_context_on_own_thread();
  if (!context) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return kContextFailed;
  }
  if (!*context) {
    std::fprintf(stderr, "the application context was not built: %s\n",
                 context->error().display().c_str());
    return kContextFailed;
  }

  if (configure) configure((**context).config);

  shell::ShellOptions options;
  options.arguments = arguments;
  options.automation = automation_requested(arguments);
  if (auto places = system_places()) {
    // The web view makes its folder's parents with the usual mode; the data folder is made
    // private first. A failure here is reported by the setup step, which makes it again.
    static_cast<void>(platform::create_folders(places->data_folder, true));
    options.website_data = places->data_folder / "webview";
  }

  auto shell = builder.build(std::move(**context), std::move(options));
  if (!shell) {
    std::fprintf(stderr, "error while building Tansel: %s\n", shell.error().c_str());
    return 1;
  }
  return (*shell)->run();
}

}  // namespace

bool is_bridge_mode(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 && arguments[1] == "--mcp";
}

bool automation_requested(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                   "--automation") != arguments.end();
}

int bin_main(int argc, char** argv, shell::CommandEntry extra_commands, ConfigHook configure) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (is_bridge_mode(arguments)) {
    start_bridge();
    return 0;
  }
  return run(arguments, std::move(extra_commands), configure);
}

}  // namespace tansel::app
