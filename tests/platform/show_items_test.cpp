// Showing a file through the session bus: a private bus daemon for this process, and a
// stand-in file manager on it that records what ShowItems receives.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/test_folder.h"
#include "platform/file_manager.h"
#include "platform/reveal_recorder.h"

namespace tansel::platform {
namespace {

namespace fs = std::filesystem;
using testing::RevealRecorder;
using testing::TestFolder;
using Arguments = RevealRecorder::Arguments;

// A bus daemon with its own configuration (no activatable services), up for the whole run.
class PrivateBus : public ::testing::Environment {
 public:
  // Writes the configuration, starts the daemon as a child process and publishes the address it
  // prints. Googletest sets up its environments before the first test, so DBUS_SESSION_BUS_ADDRESS
  // is in place before any test body touches the bus.
  void SetUp() override {
    testing::write_file(
        folder_ / "bus.conf",
        "<busconfig><type>session</type><listen>unix:dir=" + folder_.path().string() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    // The child's standard output becomes the write end, because --print-address prints there; the
    // test reads the address from the other end.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    daemon_ = ::fork();
    ASSERT_GE(daemon_, 0);
    if (daemon_ == 0) {
      ::dup2(pipe_ends[1], 1);
      // Its notes about resource limits are no concern of the tests.
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 2);
      // execlp looks for dbus-daemon on PATH. --nofork keeps the daemon in the process that fork
      // returned, so the signal and the wait in TearDown reach the daemon itself. If the start
      // fails, _exit ends the child without running the test program's exit handlers a second
      // time.
      const std::string config = "--config-file=" + (folder_ / "bus.conf").string();
      ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile",
               "--print-address", nullptr);
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The address is printed once the daemon listens.
    std::string address;
    // Reads up to the line end and no further: the daemon keeps its output open, so waiting for
    // the end of the stream would block. If the child dies early, read returns 0, because the
    // parent has closed its own write end, and the address stays empty.
    char c = 0;
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') address.push_back(c);
    ::close(pipe_ends[0]);
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  void TearDown() override {
    // The guard matters when SetUp stopped early: daemon_ is then still -1, and kill with -1
    // signals every process the user may signal.
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }

 private:
  // Holds the bus configuration and the socket the daemon listens on, so it has to exist for as
  // long as the bus is in use.
  TestFolder folder_;
  pid_t daemon_ = -1;
};

// Registered during static initialization, before the tests are run. Googletest takes ownership of
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const private_bus =
    ::testing::AddGlobalTestEnvironment(new PrivateBus);

// GDBus turns away calls whose arguments do not match this declaration before on_call runs, so the
// format string there can count on a list of strings followed by one string.
constexpr const char* kInterface =
    "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
    "<arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/>"
    "</method></interface></node>";

// Owns org.freedesktop.FileManager1 on the bus while it lives and records each ShowItems call.
class StandInFileManager {
 public:
  // The new context is made the thread's default while the object is registered, because GDBus
  // delivers method calls to the context that was the default at registration. That sends on_call
  // to thread_ instead of the test's own main loop.
  StandInFileManager() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    // A connection of its own, not GLib's shared one, so the destructor can close it without
    // cutting off other users in this process.
    connection_ = g_dbus_connection_new_for_address_sync(
        ::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_assert_no_error(error);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, &error);
    g_assert_no_error(error);
    static const GDBusInterfaceVTable vtable = {&StandInFileManager::on_call, nullptr, nullptr, {}};
    // `this` is handed over as a plain pointer, so the object must stay at its address while it is
    // registered. GDBus keeps its own reference to the interface description, which is why the
    // node can be released below.
    g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                      node->interfaces[0], &vtable, this, nullptr, &error);
    g_assert_no_error(error);
    g_dbus_node_info_unref(node);
    // The name is requested after the object is registered, so a call sent to the name finds its
    // handler.
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_assert_no_error(error);
    g_variant_unref(owned);
    // Pushing the context also acquired it for this thread. It has to be given back here, before
    // the loop's thread can acquire and run it; calls arriving in between wait in the context.
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] { g_main_loop_run(loop_); });
  }

  // Stops the loop and joins the thread first, so no on_call can still be running when the
  // connection, lock_ and calls_ go away.
  ~StandInFileManager() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  StandInFileManager(const StandInFileManager&) = delete;
  StandInFileManager& operator=(const StandInFileManager&) = delete;

  // The URI lists received so far, waiting (generously) until there are `count`.
  std::vector<Arguments> wait_for_calls(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      {
        // The lock covers just the check and the copy and is released before the sleep; otherwise
        // on_call could hardly get in to append. At the deadline the lists seen so far are
        // returned, so a missing call shows up in the caller's comparison and not as a hang.
        const std::lock_guard lock(lock_);
        if (calls_.size() >= count || std::chrono::steady_clock::now() > deadline) return calls_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Runs on thread_, where the loop dispatches; `self` is the pointer given at registration.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    gchar** uris = nullptr;
    const gchar* startup_id = nullptr;
    // "^as" allocates a new string array, which is freed below, while "&s" borrows its string from
    // `parameters` and must not be freed.
    g_variant_get(parameters, "(^as&s)", &uris, &startup_id);
    Arguments received;
    for (gchar** uri = uris; *uri != nullptr; ++uri) received.emplace_back(*uri);
    g_strfreev(uris);
    {
      auto* manager = static_cast<StandInFileManager*>(self);
      const std::lock_guard lock(manager->lock_);
      manager->calls_.push_back(std::move(received));
    }
    // The call is recorded before the reply goes out, so a caller that has its answer can rely on
    // the record. The method declares no results, hence the null value.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Declared before loop_, whose initializer uses it.
  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  // Guards calls_, which the loop's thread fills and the test's thread reads.
  std::mutex lock_;
  std::vector<Arguments> calls_;
};

// The path must be absolute: g_filename_to_uri returns null for a relative one, and no string can
// be built from that.
std::string file_uri(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri;
  g_free(uri);
  return out;
}

// Runs first: the stand-in of the next test would otherwise still own the name.
TEST(ShowItems, ABusWithoutAFileManagerOpensTheFilesFolder) {
  // The file itself is never created; the expected argument is just the folder that would hold it.
  TestFolder folder;
  const RevealRecorder recorder;
  reveal_in_file_manager(folder / "book.tansel");
  EXPECT_EQ(recorder.wait_for_calls(1), std::vector<Arguments>{{folder.path().string()}});
}

TEST(ShowItems, TheFileManagerOnTheBusIsAskedToSelectTheFile) {
  TestFolder folder;
  // Blanks and both kinds of quotes would upset a command line, and #, ? and % have a meaning of
  // their own in a URI, so this name arrives whole only if it is escaped properly.
  const fs::path book = folder / "a b 'c' \"d\" #?%&.tansel";
  testing::write_file(book, "x");
  const RevealRecorder recorder;
  StandInFileManager file_manager;
  reveal_in_file_manager(book);
  const std::vector<Arguments> calls = file_manager.wait_for_calls(1);
  // Has to stop the test on a mismatch, since calls[0][0] is read next. The conversion back then
  // shows that the URI leads to the same path.
  ASSERT_EQ(calls, std::vector<Arguments>{{file_uri(book)}});
  gchar* back = g_filename_from_uri(calls[0][0].c_str(), nullptr, nullptr);
  EXPECT_EQ(fs::path(back), book);
  g_free(back);
  // That something does not happen cannot be waited for, so a folder opener started by mistake
  // gets a moment to leave its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(recorder.calls().empty()) << "the folder was opened as well";
}

}  // namespace
}  // namespace tansel::platform
