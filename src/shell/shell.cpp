/*
 * Runs the GTK window with its web view and answers the page's requests on the application's own
 * scheme. run() queues on_ready(), which creates the window, runs the setup step and loads the
 * start address; from then on serve() divides requests between embedded assets and command calls.
 * A call passes the sender check, the argument parsing and route() before a handler gets it, and
 * its resolver answers the held request. Events travel the other way, as scripts posted to the
 * main loop. The window's destroy handler clears the shared window and view pointers and ends the
 * loop, so code that may run later tests them first.
 */
#include "shell/shell.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include "core/json_depth.h"
#include "platform/external_browser.h"
#include "shell/capability.h"
#include "shell/commands/shell_commands.h"
#include "shell/file_drops.h"
#include "shell/main_loop.h"
#include "shell/page_bridge.h"
#include "shell/resize_edges.h"
#include "shell/spelling.h"
#include "shell/vanished_window.h"
#include "shell/web_policy.h"

namespace tansel::shell {

namespace {

// The running executable's path, read before anything can replace its file.
std::filesystem::path running_program() {
  // Once the file of a running program is replaced, Linux reports this link with " (deleted)"
  // appended, which no longer names a file to start. An unreadable link gives an empty path, and
  // spawn_again() then keeps the first argument it was given.
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (self == nullptr) return {};
  std::filesystem::path path(self);
  g_free(self);
  return path;
}

// What follows the prefix is the command's name: "/ipc/save" gives "save". serve() tests for it
// before it looks for an asset, so an asset stored below this path would not be reached.
constexpr std::string_view kCallPrefix = "/ipc/";

// Drops one reference when a GPtr goes out of scope. A GPtr must therefore be given a reference
// that the caller owns; a borrowed pointer would be released once too often.
template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct Status {
  guint code;
  const char* reason;
  const char* content_type;
};

// BadCall leaves the switch for the final return, which also covers a value outside the
// enumeration. There is no default label, so a compiler can still warn when a new kind is not
// handled.
Status status_of(Reply::Kind kind) {
  switch (kind) {
    case Reply::Kind::Json:
      return {200, "OK", "application/json"};
    case Reply::Kind::Raw:
      return {200, "OK", "application/octet-stream"};
    case Reply::Kind::Failure:
      return {500, "Command Failed", "text/plain; charset=utf-8"};
    case Reply::Kind::NotFound:
      return {404, "Not Found", "text/plain; charset=utf-8"};
    case Reply::Kind::Refused:
      return {403, "Forbidden", "text/plain; charset=utf-8"};
    case Reply::Kind::BadCall:
      break;
  }
  return {400, "Bad Request", "text/plain; charset=utf-8"};
}

// Sends one complete response. The default policy applies to replies and errors; serve_asset()
// passes the policy built from the configuration instead.
void finish_request(WebKitURISchemeRequest* request, guint code, const char* reason,
                    std::string_view content_type, std::string body,
                    std::string_view error_kind = {},
                    std::string_view policy = kContentSecurityPolicy) {
  // The web view may read the body after this function has returned, so the string moves to the
  // heap and the GBytes deletes it with its last reference. This way the body is not copied again.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so this one can go; the size had to be read
  // before.
  g_bytes_unref(bytes);
  GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  const std::string type(content_type);
  webkit_uri_scheme_response_set_status(response.get(), code, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", std::string(policy).c_str());
  // The web view must keep to the declared type instead of guessing one from the content, and must
  // not store the response, so a repeated request is answered here again.
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (!error_kind.empty()) {
    soup_message_headers_replace(headers, std::string(kErrorKindHeader).c_str(),
                                 std::string(error_kind).c_str());
  }
  // The response takes ownership of the headers, which is why they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_reply(WebKitURISchemeRequest* request, Reply reply) {
  const Status status = status_of(reply.kind);
  // The error kind is copied into its own string before the body is moved out of the reply on the
  // next line.
  const std::string kind(reply_error_kind(reply));
  finish_request(request, status.code, status.reason, status.content_type, std::move(reply.body),
                 kind);
}

// std::tolower is undefined for negative values other than EOF, and a plain char above 127 may be
// negative, hence the unsigned char parameter.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The whole request body; nothing when it cannot be read to its end.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  // A request without a body gives an empty string, not nullopt, so serve_call() can tell "nothing
  // sent" from "could not be read".
  if (!stream) return body;
  std::array<char, 65536> chunk;
  for (;;) {
    // A read may return fewer bytes than the chunk holds, so only a zero marks the end. A negative
    // count is an error, and the part read so far is dropped with it. The read blocks the calling
    // thread.
    const gssize got =
        g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, nullptr);
    if (got < 0) return std::nullopt;
    if (got == 0) return body;
    body.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// Languages for the web view from the process's locale: "fr_FR.UTF-8" becomes "fr-FR".
// The texts as the null-terminated list GLib takes; it holds pointers into `texts`.
std::vector<const gchar*> c_strings(const std::vector<std::string>& texts) {
  std::vector<const gchar*> list;
  for (const auto& text : texts) list.push_back(text.c_str());
  list.push_back(nullptr);
  return list;
}

// Keeps the order of preference GLib gives. The names "fr_FR.UTF-8", "fr_FR", "fr" and "C" become
// "fr-FR" and "fr": the encoding is cut off, the repeat is dropped and "C" is skipped. With
// nothing but "C" or "POSIX" the list is empty.
std::vector<std::string> web_languages() {
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    std::string tag(*name);
    // Without a "." or "@" the search returns npos, and substr then keeps the whole name.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(languages.begin(), languages.end(), tag) == languages.end()) {
      languages.push_back(tag);
    }
  }
  return languages;
}

}  // namespace

// Defined here so that shell.h needs no GTK or WebKit header; for the same reason the serve
// functions there take their request as void*.
struct Shell::Gtk {
  WebKitWebContext* context = nullptr;  // owned
  GtkWidget* window = nullptr;          // owned by GTK once shown
  WebKitWebView* view = nullptr;        // inside the window
  bool view_handed_to_automation = false;
  bool close_asked = false;
};

ShellBuilder& ShellBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(CommandEntry entry) {
  entry_ = std::move(entry);
  return *this;
}

ShellBuilder& ShellBuilder::on_exit(ExitHandler handler) {
  exit_ = std::move(handler);
  return *this;
}

tl::expected<std::unique_ptr<Shell>, std::string> ShellBuilder::build(AppContext context,
                                                                      ShellOptions options) {
  // gtk_init_check reports a missing display by its result, where gtk_init would end the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    return tl::unexpected<std::string>("no display to open the window on");
  }
  // The constructor is private, so std::make_unique cannot reach it. The setup step and both
  // handlers are moved out of the builder, which is therefore good for one shell.
  return std::unique_ptr<Shell>(new Shell(std::move(context), std::move(options), std::move(setup_),
                                          std::move(entry_), std::move(exit_)));
}

// Members are initialized in the order shell.h declares them. The updater reads context_ and
// program_, not the parameter already moved from, so both must stay declared before updater_.
Shell::Shell(AppContext context, ShellOptions options, SetupStep setup, CommandEntry entry,
             ExitHandler exit)
    : context_(std::move(context)),
      options_(std::move(options)),
      setup_(std::move(setup)),
      entry_(std::move(entry)),
      exit_(std::move(exit)),
      gtk_(std::make_unique<Gtk>()),
      program_(running_program()),
      updater_(std::make_unique<updater::Updater>(context_.config.updater, context_.config.version,
                                                  program_)) {}

// The window goes before the context its view was created with. After run() the window pointer is
// already null and just the context is left to release.
Shell::~Shell() {
  if (gtk_->window != nullptr) gtk_widget_destroy(gtk_->window);
  if (gtk_->context != nullptr) g_object_unref(gtk_->context);
}

int Shell::run() {
  // on_ready() runs from inside the loop, once, because a failed setup step destroys the window,
  // and that window's destroy handler calls gtk_main_quit(), which needs a running loop.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        static_cast<Shell*>(self)->on_ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  if (exit_) exit_(*this);
  if (gtk_->window != nullptr) gtk_widget_destroy(gtk_->window);
  gtk_->window = nullptr;
  // The new process starts after the exit handler has finished. The status is returned after this
  // step because a failed start sets it to 1.
  if (restart_) spawn_again();
  return exit_status_;
}

void Shell::on_ready() {
  create_main_window();
  // The page is loaded only after the setup step has returned without an error, so the first
  // command of the page finds the set-up done.
  if (setup_) {
    auto done = setup_(*this);
    if (!done) {
      std::fprintf(stderr, "Failed to setup app: %s\n", done.error().c_str());
      exit_status_ = 1;
      // Destroying the window ends the loop through its destroy handler, and run() then returns
      // the status set above.
      gtk_widget_destroy(gtk_->window);
      return;
    }
  }
  const std::string start = std::string(kAppOrigin) + "/" + context_.config.window.url;
  webkit_web_view_load_uri(gtk_->view, start.c_str());
}

void Shell::create_main_window() {
  const WindowConfig& wanted = context_.config.window;
  Gtk& gtk = *gtk_;

  // The ephemeral manager keeps its data in memory. Otherwise data and cache go to separate
  // directories below the configured one. The context takes its own reference, so the local one is
  // released right after.
  WebKitWebsiteDataManager* data =
      options_.website_data.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new(
                "base-data-directory", (options_.website_data / "data").c_str(),
                "base-cache-directory", (options_.website_data / "cache").c_str(), nullptr);
  gtk.context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(gtk.context);
  const std::string scheme(kAppScheme);
  // Secure makes the web view treat the scheme as it does https; CORS-enabled lets script requests
  // to it go by the cross-origin rules. Both are set before the view exists and loads its first
  // address.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      gtk.context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<Shell*>(self)->serve(request);
      },
      this, nullptr);

  // The writer's words are underlined as they type, by the web view's own checker with Debian's
  // hunspell dictionaries. Until the page names its language and the open book's, the system's.
  auto languages = web_languages();
  webkit_web_context_set_spell_checking_enabled(gtk.context, TRUE);
  // Needs gtk.context to be set already: without a context this method returns without doing
  // anything.
  use_spelling_dictionaries(spelling_dictionaries({}, first_spelling_language(languages)));

  // With an empty list the web view keeps its own default. The temporary pointer list lives until
  // the end of the call, and the strings it points to belong to `languages`.
  if (languages.size() > 0)
    webkit_web_context_set_preferred_languages(gtk.context, c_strings(languages).data());

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(gtk.context, TRUE);
    // Connected before the view is created, so that a session finds the handler in place. The
    // session asks for a view through "create-web-view" and gets the existing one, not a new
    // window.
    g_signal_connect(
        gtk.context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          auto* shell = static_cast<Shell*>(self);
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, shell->context_.config.product_name.c_str());
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer me) -> WebKitWebView* {
                             Gtk& g = *static_cast<Shell*>(me)->gtk_;
                             // The one window is handed over once; a further window is refused.
                             if (g.view_handed_to_automation) return nullptr;
                             g.view_handed_to_automation = true;
                             return g.view;
                           }),
                           shell);
        }),
        this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bridge(page_bridge_script());
  const std::string allowed = std::string(kAppOrigin) + "/*";
  // The bridge goes into the top frame of pages at the application's origin, before their own
  // scripts run. Frames inside the page and pages from elsewhere do not get it.
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (options_.automation)
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  // The context, the content manager and the automation flag can be set only at construction, so
  // they are passed here. An automation session accepts just a view created with that flag. The
  // view keeps its own references to the settings and the content manager.
  gtk.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gtk.context, "settings",
                                   settings, "user-content-manager", content,
                                   "is-controlled-by-automation", options_.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  g_signal_connect(
      gtk.view, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                     gpointer) -> gboolean {
        // A response decision is not a navigation decision, so the cast below would not hold for
        // it. FALSE leaves it to the web view's default handling.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // A clicked link counts as the user's act even when the web view does not flag the action
        // as a gesture.
        const bool gesture = webkit_navigation_action_is_user_gesture(action) ||
                             webkit_navigation_action_get_navigation_type(action) ==
                                 WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        switch (decide_navigation(uri != nullptr ? uri : "", new_window, gesture)) {
          case Navigation::Allow:
            webkit_policy_decision_use(decision);
            return TRUE;
          case Navigation::OpenInBrowser:
            if (auto opened = platform::open_in_browser(uri); !opened) {
              std::fprintf(stderr, "the link was not opened: %s\n",
                           opened.error().display().c_str());
            }
            break;
          case Navigation::Refuse:
            break;
        }
        // Reached for a link sent to the browser, whether or not it opened, and for a refused one:
        // in both cases the page stays where it is. TRUE tells the web view that the decision has
        // been made.
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }),
      nullptr);
  // New windows are never created; links to the web were sent to the browser above.
  g_signal_connect(gtk.view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  watch_file_drags(GTK_WIDGET(gtk.view),
                   [this](std::string_view kind, const std::vector<std::string>& paths) {
                     // Only a drop changes the list, and it replaces the earlier one; other kinds
                     // of drag event are just passed on. The list is set before the event is sent,
                     // so a command the page issues in response finds the new paths.
                     if (kind == "drop") dropped_ = paths;
                     emit("window://drag", {{"kind", std::string(kind)}, {"paths", paths}});
                   });
  // A page (or the WebDriver ending its session) closing the view closes the window.
  g_signal_connect(gtk.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     Gtk& g = *static_cast<Shell*>(self)->gtk_;
                     // gtk_window_close() raises "delete-event", so this close also passes through
                     // hold_close().
                     if (g.window != nullptr) gtk_window_close(GTK_WINDOW(g.window));
                   }),
                   this);
  gtk.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(gtk.window);
  gtk_window_set_title(window, wanted.title.c_str());
  gtk_window_set_decorated(window, wanted.decorations);
  gtk_window_set_resizable(window, wanted.resizable);
  gtk_window_set_default_size(window, wanted.width, wanted.height);
  GdkGeometry hints{};
  hints.min_width = wanted.min_width;
  hints.min_height = wanted.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The view is a child of the window and goes with it, so both pointers are cleared together
  // before the loop is told to end. Scripts and window actions that run later see null and skip
  // their work.
  g_signal_connect(gtk.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<Shell*>(self);
                     shell->gtk_->window = nullptr;
                     shell->gtk_->view = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  g_signal_connect(gtk.window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     // TRUE stops GTK from destroying the window now; FALSE lets its default
                     // handling do so.
                     return static_cast<Shell*>(self)->hold_close();
                   }),
                   this);
  // Another program may destroy the window's X window itself (a window manager's forced close,
  // `xdotool windowclose`): the page lives on without it, so the close is held as any other.
  g_signal_connect(gtk.window, "destroy-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     return static_cast<Shell*>(self)->hold_close();
                   }),
                   this);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(gtk.view));
  // A window with the system's frame can be resized by that frame, and one that is not resizable
  // needs no handles.
  if (!wanted.decorations && wanted.resizable) {
    add_resize_edges(gtk.window, GTK_OVERLAY(overlay));
  }
  gtk_container_add(GTK_CONTAINER(gtk.window), overlay);
  gtk_widget_show_all(gtk.window);
  survive_vanished_window(gtk.window);
}

void Shell::serve(void* scheme_request) {
  auto* request = static_cast<WebKitURISchemeRequest*>(scheme_request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_address(uri)) {
    finish_reply(request, Reply{Reply::Kind::NotFound, "not found"});
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Decoded once, before the path is examined, so "/%69pc/save" is treated like "/ipc/save". A
  // broken escape such as "%zz" or an encoded zero byte gives null and is answered with 400. An
  // empty path counts as "/".
  gchar* decoded =
      g_uri_unescape_string(raw_path != nullptr && *raw_path != '\0' ? raw_path : "/", nullptr);
  if (decoded == nullptr) {
    finish_reply(request, Reply{Reply::Kind::BadCall, "the address is not valid"});
    return;
  }
  const std::string path(decoded);
  g_free(decoded);
  if (path.starts_with(kCallPrefix)) {
    serve_call(request, path.substr(kCallPrefix.size()));
    return;
  }
  // The bare origin shows the start page: with "index.html" configured, "/" is looked up as
  // "/index.html".
  serve_asset(request, path == "/" ? "/" + context_.config.window.url : path);
}

void Shell::serve_asset(void* scheme_request, const std::string& path) {
  auto* request = static_cast<WebKitURISchemeRequest*>(scheme_request);
  const EmbeddedAsset* asset = context_.assets.find(path);
  if (asset == nullptr) {
    finish_reply(request, Reply{Reply::Kind::NotFound, "not found"});
    return;
  }
  auto bytes = decompress({asset->data, asset->size}, asset->raw_size);
  if (!bytes) {
    finish_reply(request, Reply{Reply::Kind::Failure, bytes.error().display()});
    return;
  }
  finish_request(request, 200, "OK", content_type_for(path), std::move(*bytes), {},
                 content_security_policy(context_.config.feedback_address));
}

// Method and sender are checked before the body is read or parsed, so a refused request costs
// little and reaches no handler.
void Shell::serve_call(void* scheme_request, const std::string& name) {
  auto* request = static_cast<WebKitURISchemeRequest*>(scheme_request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr || std::string_view(method) != "POST") {
    finish_reply(request, Reply{Reply::Kind::BadCall, "a command is called with POST"});
    return;
  }
  std::map<std::string, std::string> headers;
  if (SoupMessageHeaders* given = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        given,
        [](const char* key, const char* value, gpointer into) {
          (*static_cast<std::map<std::string, std::string>*>(into))[lower(key)] = value;
        },
        &headers);
  }
  // The returned view points into the map, so it must not be used after the headers are moved into
  // the call below.
  const auto header = [&headers](const char* key) -> std::optional<std::string_view> {
    const auto it = headers.find(key);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  };
  const char* page = gtk_->view != nullptr ? webkit_web_view_get_uri(gtk_->view) : nullptr;
  if (!may_call_commands(header("origin"), header("referer"), page != nullptr ? page : "")) {
    finish_reply(request, Reply{Reply::Kind::Refused,
                                "refused: only the application's page may call commands"});
    return;
  }

  const auto body = read_body(request);
  if (!body) {
    finish_reply(request, Reply{Reply::Kind::BadCall, "the request body could not be read"});
    return;
  }
  std::variant<nlohmann::json, Bytes> args;
  const auto type = headers.find("content-type");
  if (type != headers.end() && lower(type->second).starts_with("application/json")) {
    // Nesting is examined on the raw text, so a body that draws a complaint is never built into a
    // JSON value.
    if (auto complaint = json_nesting_complaint(*body)) {
      finish_reply(request, Reply{Reply::Kind::BadCall, "invalid arguments: " + *complaint});
      return;
    }
    // The last argument turns exceptions off: broken text gives a discarded value, which is not an
    // object, so the check below refuses it together with valid text such as "[1]". An empty body
    // means no arguments and is read as "{}".
    auto parsed = nlohmann::json::parse(body->empty() ? std::string("{}") : *body, nullptr, false);
    if (!parsed.is_object()) {
      finish_reply(request,
                   Reply{Reply::Kind::BadCall, "invalid arguments: expected a JSON object"});
      return;
    }
    args = std::move(parsed);
  } else {
    // With another content type, or none, the handler gets the bytes as they came.
    args = Bytes(body->begin(), body->end());
  }

  // A handler may answer after this function has returned. The extra reference belongs to the
  // shared pointer captured in the resolver, and is released when the last copy of that callback
  // is gone.
  g_object_ref(request);
  std::shared_ptr<WebKitURISchemeRequest> held(
      request, [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  Call call{name,
            std::move(args),
            std::move(headers),
            context_.config.window.label,
            this,
            Resolver([held](Reply reply) { finish_reply(held.get(), std::move(reply)); })};
  route(call);
}

// A name with a capability key belongs to the shell: it must be granted and then found in the
// command table, and the application's entry is not offered it. Names without a key go to that
// entry, whose true means it has taken the call. Whatever nobody took is answered as unknown.
void Shell::route(Call& call) {
  if (const auto key = capability_key(call.name)) {
    if (!is_granted(*key)) {
      call.resolver.reply(
          Reply{Reply::Kind::Refused, fmt::format("the command {} is not allowed", call.name)});
      return;
    }
    const auto& commands = shell_commands();
    if (const auto it = commands.find(call.name); it != commands.end()) {
      it->second(call, *this);
      return;
    }
  } else if (entry_ && entry_(call)) {
    return;
  }
  call.resolver.reply(Reply{Reply::Kind::NotFound, fmt::format("unknown command {}", call.name)});
}

void Shell::emit(const std::string& event, nlohmann::json payload) {
  // Bytes that are not valid UTF-8 are replaced instead of making dump() throw. This matters for
  // file paths, which on Linux may hold such bytes.
  emit_json_text(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Shell::emit_json_text(const std::string& event, const std::string& payload) {
  // The script is built before posting, so `event` and `payload` need not outlive this call. The
  // view is tested when the script is about to run, since the window may have gone in between. The
  // script's result is not collected.
  post_to_main_loop([this, script = event_delivery_script(event, payload)] {
    if (gtk_->view == nullptr) return;
    webkit_web_view_evaluate_javascript(gtk_->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  });
}

std::optional<core::ScreenRect> Shell::window_place() {
  // The promise is shared because the caller may give up after the wait below while the posted
  // function is still pending; that function must then still have something to answer to.
  auto answer = std::make_shared<std::promise<std::optional<core::ScreenRect>>>();
  auto future = answer->get_future();
  post_to_main_loop([this, answer] {
    GdkWindow* window = gtk_->window == nullptr ? nullptr : gtk_widget_get_window(gtk_->window);
    if (window == nullptr) {
      answer->set_value(std::nullopt);
      return;
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    const int scale = gdk_window_get_scale_factor(window);
    // Tested before the conversion to unsigned, where a negative size would turn into a huge one.
    if (frame.width <= 0 || frame.height <= 0 || scale <= 0) {
      answer->set_value(std::nullopt);
      return;
    }
    // GDK measures in logical units, and the result is in device pixels: at scale 2 a frame at
    // 100,50 of 800 by 600 becomes 200,100 and 1600 by 1200.
    answer->set_value(core::ScreenRect{frame.x * scale, frame.y * scale,
                                       static_cast<std::uint32_t>(frame.width * scale),
                                       static_cast<std::uint32_t>(frame.height * scale)});
  });
  // A main loop that has ended answers nothing: the place is then unknown.
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

void Shell::use_spelling_dictionaries(const std::vector<std::string>& dictionaries) {
  if (gtk_->context == nullptr) return;
  // A dictionary that is not installed is passed over by the checker.
  webkit_web_context_set_spell_checking_languages(gtk_->context, c_strings(dictionaries).data());
}

void Shell::minimize(Call& call) {
  if (gtk_->window != nullptr) gtk_window_iconify(GTK_WINDOW(gtk_->window));
  call.resolver.json(nullptr);
}

void Shell::toggle_maximize(Call& call) {
  // The cast passes a null pointer through, so this test also covers a window that is gone; the
  // call is answered either way.
  if (auto* window = GTK_WINDOW(gtk_->window)) {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  }
  call.resolver.json(nullptr);
}

// The page's answer arrives later, so the close is stopped now by returning true, and the callback
// below destroys the window itself if the page does not hold it.
bool Shell::hold_close() {
  Gtk& gtk = *gtk_;
  // A second request while the page holds the first one closes at once: a page that never
  // lets go cannot keep the writer from closing the window.
  if (gtk.close_asked || gtk.view == nullptr) return false;
  gtk.close_asked = true;
  // dump() turns the event's name into a quoted script string. Only a plain true holds the close:
  // a page without the function, or one whose function returns a promise, gives false.
  const std::string script = "return window.__tanselEvent ? window.__tanselEvent(" +
                             nlohmann::json(std::string(kCloseRequestedEvent)).dump() +
                             ", null) === true : false;";
  webkit_web_view_call_async_javascript_function(
      gtk.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer self) {
        Gtk& g = *static_cast<Shell*>(self)->gtk_;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        // A script that failed leaves no value, which counts as not held, so an error in the page
        // lets the window close.
        const bool held =
            value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) g_error_free(error);
        // The page holds the close and ends it with window_destroy; otherwise it goes on now.
        if (!held && g.window != nullptr) gtk_widget_destroy(g.window);
      },
      this);
  return true;
}

void Shell::close(Call& call) {
  // Answered first, because closing may take away the page that waits for the reply. The close
  // itself still passes through hold_close().
  call.resolver.json(nullptr);
  if (gtk_->window != nullptr) gtk_window_close(GTK_WINDOW(gtk_->window));
}

// Ends the window without asking the page: gtk_widget_destroy() raises no "delete-event". This is
// how a page that held the close completes it.
void Shell::destroy(Call& call) {
  call.resolver.json(nullptr);
  if (gtk_->window != nullptr) gtk_widget_destroy(gtk_->window);
}

void Shell::start_dragging(Call& call) {
  if (gtk_->window == nullptr) {
    call.resolver.reply(Reply{Reply::Kind::Failure, "the window is gone"});
    return;
  }
  // The drag follows the pointer from where it is now, and only while its button is held: a
  // call that arrives after the release must not leave the window stuck to the pointer.
  GtkWidget* window = gtk_->window;
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window)));
  GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(window));
  gint x = 0;
  gint y = 0;
  GdkModifierType buttons{};
  // The position is read relative to the root window because gtk_window_begin_move_drag() expects
  // root coordinates. The same query returns the buttons held at this moment.
  gdk_window_get_device_position(root, pointer, &x, &y, &buttons);
  if ((buttons & GDK_BUTTON1_MASK) == 0) {
    call.resolver.reply(Reply{Reply::Kind::Failure, "no pointer press to drag the window from"});
    return;
  }
  // The call comes from the page and carries no GDK event, so there is no event time to pass.
  gtk_window_begin_move_drag(GTK_WINDOW(window), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  call.resolver.json(nullptr);
}

void Shell::restart(Call& call) {
  // Just a note for run(), which starts the program again once the loop has ended and the exit
  // handler has run. Destroying the window directly means the page cannot hold a restart.
  restart_ = true;
  call.resolver.json(nullptr);
  if (gtk_->window != nullptr) gtk_widget_destroy(gtk_->window);
}

void Shell::spawn_again() {
  std::vector<std::string> arguments = options_.arguments;
  // Without arguments there is nothing to build a command line from, so the restart is skipped
  // without a message.
  if (arguments.empty()) return;
  // The program's own file, not whatever its first argument names now.
  if (!program_.empty()) arguments.front() = program_.string();
  // The pointers lead into the strings of `arguments`, so that list must not change from here
  // until the process has been started. The closing null marks the end.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Without a search flag the first entry must be a path to the program, because PATH is not
  // searched. The null directory and environment let the new process inherit this one's.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::fprintf(stderr, "the program did not restart: %s\n", error->message);
    g_error_free(error);
    exit_status_ = 1;
  }
}

}  // namespace tansel::shell
