// The window shell: one GTK window with a web view showing the embedded front end through the
// app://localhost scheme, which also carries the page's command calls.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "shell/app_handle.h"
#include "shell/asset_table.h"
#include "shell/call.h"
#include "updater/updater.h"

namespace tansel::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // below the application's origin, e.g. "index.html"
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  updater::UpdaterConfig updater;
  // Where the page posts the writer's feedback; its origin is the page's only foreign connection.
  std::string feedback_address;
};

// Everything built before the shell: the configuration and the embedded front end.
struct AppContext {
  ShellConfig config;
  AssetTable assets;
};

class Shell;

// The setup step; its error text ends start-up with "Failed to setup app: <text>".
using SetupStep = std::function<tl::expected<void, std::string>(AppHandle&)>;
// Runs once the event loop has ended, after the windows are gone, before the clean-up.
using ExitHandler = std::function<void(AppHandle&)>;

struct ShellOptions {
  // The process's own arguments, for a restart.
  std::vector<std::string> arguments;
  // Where the web view keeps local storage; empty keeps nothing.
  std::filesystem::path website_data;
  // Lets a WebDriver drive the window; only ever set by the automation switch.
  bool automation = false;
};

class ShellBuilder {
 public:
  ShellBuilder& setup(SetupStep step);
  ShellBuilder& invoke_handler(CommandEntry entry);
  ShellBuilder& on_exit(ExitHandler handler);

  // Fails when no display can be opened.
  tl::expected<std::unique_ptr<Shell>, std::string> build(AppContext context, ShellOptions options);

 private:
  SetupStep setup_;
  CommandEntry entry_;
  ExitHandler exit_;
};

class Shell final : public AppHandle {
 public:
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the event loop: creates the window, runs the setup step, serves the page until the
  // window is gone, then the exit handler; starts the program anew when a restart was asked.
  // Returns the process's exit status.
  int run();

  StateRegistry& states() override { return states_; }
  void emit(const std::string& event, nlohmann::json payload) override;
  void emit_json_text(const std::string& event, const std::string& payload) override;
  std::optional<core::ScreenRect> window_place() override;

  const ShellConfig& config() const { return context_.config; }
  updater::Updater& updater() { return *updater_; }

  // The window actions of the shell's own commands; each answers the call.
  void minimize(Call& call);
  void toggle_maximize(Call& call);
  void close(Call& call);
  void destroy(Call& call);
  void start_dragging(Call& call);
  void restart(Call& call);
  // The spell checker's dictionaries, in the order given.
  void use_spelling_dictionaries(const std::vector<std::string>& dictionaries);
  // The local files of the last drop of files on the window (WebKitGTK shows the page no
  // address of a local file): the only files the page may have read.
  const std::vector<std::string>& dropped_paths() const { return dropped_; }

 private:
  friend class ShellBuilder;
  struct Gtk;

  Shell(AppContext context, ShellOptions options, SetupStep setup, CommandEntry entry,
        ExitHandler exit);

  void on_ready();
  // The window's close request: the page is asked first (window://close-requested) and may
  // hold the close by answering true; true while the page is asked.
  bool hold_close();
  void create_main_window();
  void serve(void* scheme_request);
  void serve_asset(void* scheme_request, const std::string& path);
  void serve_call(void* scheme_request, const std::string& name);
  void route(Call& call);
  void spawn_again();

  AppContext context_;
  ShellOptions options_;
  SetupStep setup_;
  CommandEntry entry_;
  ExitHandler exit_;
  StateRegistry states_;
  std::unique_ptr<Gtk> gtk_;
  // The program's file as it was at start: an installed update replaces the file, and the
  // restart starts the new one from the same place.
  std::filesystem::path program_;
  std::unique_ptr<updater::Updater> updater_;
  std::vector<std::string> dropped_;
  int exit_status_ = 0;
  bool restart_ = false;
};

}  // namespace tansel::shell
