/*
 * Checks how a started program settles who owns the window, and how notifications lead back to it.
 * A primary DesktopApplication lives in the test process while a peer program is started under the
 * same id on a private session bus; the peer prints its role, hands its files or launch over, and
 * exits. Both sides talk through the default main context, so nothing arrives unless the test
 * iterates it, and a primary must be registered before a peer that is to find it. For
 * notifications, a fake server on the same bus records what is shown and sends clicks back.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/ToastNotification.h"
#include "platform/window/DesktopApplication.h"
#include "platform/window/NotificationPresenter.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestSupport.h"

using tarvolin::platform::system::ToastNotification;
using tarvolin::platform::system::ToastTemplateType;
using tarvolin::platform::window::DesktopApplication;
using tarvolin::platform::window::NotificationPresenter;
using tarvolin::testing::ChildProcess;

namespace {

// An id per test: an application keeps its bus objects for the rest of the process.
std::string TestId() {
  // The running test's name makes the id unique, and the peer must be given the same string to
  // find this test's primary.
  return std::string("io.tarvolin.Tarvolin.Tests.") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Iterates the default main context until `done` holds; a watchdog ends the wait after 10 s of real
// time, so a lost activation fails the test instead of hanging it. A peer's exit does not wake the
// loop, so it also wakes every 20 ms to look.
bool IterateUntil(const std::function<bool()>& done) {
  guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // The watchdog writes to this local through a pointer, so the source must be gone before the
  // function returns: either it has fired and removed itself, or it is removed below.
  bool expired = false;
  guint watchdog = g_timeout_add_seconds(
      10,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // A watchdog that fired has already been removed by its return value, and removing an id that no
  // longer exists makes GLib log a critical message.
  if (!expired) g_source_remove(watchdog);
  g_source_remove(tick);
  // Asking once more, instead of returning !expired, counts a condition that came true in the same
  // iteration as the watchdog.
  return done();
}

class DesktopApplicationTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The primary instance starts GTK, which needs a display.
    tarvolin::testing::TestXServer();
    // The bus has to be up before a test creates its DesktopApplication, since registration is
    // what decides between primary and remote.
    tarvolin::testing::TestSessionBus();
  }

  // Runs the peer with `arguments` and pumps the loop until the peer has exited.
  int RunPeer(std::vector<std::string> arguments) {
    // The program path and the id go in front of the caller's arguments, so {"launch"} becomes
    // program, id, launch. The caller must already hold a registered primary under that id, or the
    // peer would not report itself as remote.
    arguments.insert(arguments.begin(), {TARVOLIN_WINDOW_TESTPEER, TestId()});
    ChildProcess peer(arguments);
    // The peer asks the primary about itself while registering: the primary's loop must run.
    EXPECT_TRUE(IterateUntil([&] { return peer.HasExited(); }));
    // The output is read only after the exit, so the blocking read cannot keep the primary's loop
    // from answering the peer.
    EXPECT_EQ(peer.ReadLine(), "remote");
    return peer.Wait();
  }
};

}  // namespace

TEST_F(DesktopApplicationTests, ASecondInstanceHandsItsFilesAndLaunchesToThePrimary) {
  DesktopApplication primary(TestId());
  // Callbacks can be set after registering because no hand-over is dispatched until the loop is
  // iterated.
  ASSERT_TRUE(primary.Register());
  std::vector<std::vector<std::string>> opened;
  std::vector<std::string> launched;
  primary.FilesOpened = [&](std::vector<std::string> paths) { opened.push_back(std::move(paths)); };
  primary.Launched = [&](std::string arguments) { launched.push_back(std::move(arguments)); };

  auto folder = tarvolin::testing::MakeScratchFolder("files");
  tarvolin::testing::WriteFile(folder / "one.zip", "x");
  tarvolin::testing::WriteFile(folder / "два архива.7z", "x");
  EXPECT_EQ(RunPeer({"files", (folder / "one.zip").string(), (folder / "два архива.7z").string()}), 0);
  // The peer's exit does not show that the callback has run, so the loop is pumped again until the
  // files are there.
  ASSERT_TRUE(IterateUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0],
            (std::vector<std::string>{(folder / "one.zip").string(), (folder / "два архива.7z").string()}));

  EXPECT_EQ(RunPeer({"launch", "folderToken=ab12&x=1"}), 0);
  // The list keeps growing over the test, so each wait names the total expected so far: 1 here, 2
  // after the plain start.
  ASSERT_TRUE(IterateUntil([&] { return launched.size() == 1; }));
  EXPECT_EQ(launched[0], "folderToken=ab12&x=1");

  EXPECT_EQ(RunPeer({"launch"}), 0);
  ASSERT_TRUE(IterateUntil([&] { return launched.size() == 2; }));
  EXPECT_EQ(launched[1], "") << "a plain second start is a launch without arguments";
}

TEST_F(DesktopApplicationTests, RelativePathsAreTakenFromTheSecondInstancesWorkingFolder) {
  DesktopApplication primary(TestId());
  ASSERT_TRUE(primary.Register());
  std::optional<std::vector<std::string>> opened;
  primary.FilesOpened = [&](std::vector<std::string> paths) { opened = std::move(paths); };
  auto folder = tarvolin::testing::MakeScratchFolder("relative");
  auto previous = std::filesystem::current_path();
  // The working folder belongs to the whole process and is inherited by the child, which is how
  // the peer comes to start in the scratch folder. It is put back before the first assertion that
  // could leave the test early. The bare name a.zip must come out as the folder's full path plus
  // a.zip.
  std::filesystem::current_path(folder);
  EXPECT_EQ(RunPeer({"files", "a.zip"}), 0);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(IterateUntil([&] { return opened.has_value(); }));
  EXPECT_EQ(*opened, std::vector<std::string>{(folder / "a.zip").string()});
}

TEST_F(DesktopApplicationTests, AStartWhileThePrimaryClosesBecomesThePrimaryItself) {
  DesktopApplication primary(TestId());
  ASSERT_TRUE(primary.Register());
  std::vector<std::string> launched;
  primary.Launched = [&](std::string arguments) { launched.push_back(std::move(arguments)); };
  primary.StopTakingHandOvers();  // the person closed the window; it is still saving

  // The peer is started directly because RunPeer insists on the answer "remote", while here the
  // still living primary must no longer be found.
  ChildProcess peer({TARVOLIN_WINDOW_TESTPEER, TestId(), "launch"});
  ASSERT_TRUE(IterateUntil([&] { return peer.HasExited(); }));
  EXPECT_EQ(peer.ReadLine(), "primary") << "the start did not become the instance with a window";
  EXPECT_TRUE(launched.empty());
}

TEST_F(DesktopApplicationTests, AStartThatReachesThePrimaryAsItStartsClosingIsRefusedAndBecomesThePrimary) {
  DesktopApplication primary(TestId());
  ASSERT_TRUE(primary.Register());
  std::vector<std::string> launched;
  primary.Launched = [&](std::string arguments) { launched.push_back(std::move(arguments)); };

  // The primary's connection holds a start's hand-over as it arrives, before the loop can handle it,
  // until the test has let the primary start closing.
  struct Gate {
    // Guards both flags: GDBus runs message filters on its own worker thread, while the test reads
    // and sets them on the loop's thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool open = false;
  } gate;
  GDBusConnection* own = g_application_get_dbus_connection(G_APPLICATION(primary.Native()));
  // Blocking inside the filter stops only the connection's worker thread, so the main loop stays
  // free to notice the arrival. The filter sees the connection's messages in both directions,
  // hence the checks on direction and member.
  guint filter = g_dbus_connection_add_filter(
      own,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) -> GDBusMessage* {
        // Replies carry no member, so this can be null and must be tested before a string is built
        // from it.
        const char* member = g_dbus_message_get_member(message);
        if (incoming && member && std::string(member) == "Launch") {
          auto* gate = static_cast<Gate*>(data);
          std::unique_lock lock(gate->mutex);
          gate->arrived = true;
          gate->changed.notify_all();
          // Waiting releases the mutex, so the test can look at arrived and set open meanwhile.
          // The limit of 10 s keeps the worker thread from being stuck for good if the gate is not
          // opened.
          gate->changed.wait_for(lock, std::chrono::seconds(10), [gate] { return gate->open; });
        }
        // Returning the message passes it on unchanged; returning null would drop it.
        return message;
      },
      &gate, nullptr);
  auto arrived = [&] {
    std::lock_guard lock(gate.mutex);
    return gate.arrived;
  };

  ChildProcess peer({TARVOLIN_WINDOW_TESTPEER, TestId(), "launch", "x=1"});
  // The peer registers (which asks the primary's loop) and hands its launch over.
  ASSERT_TRUE(IterateUntil(arrived));
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
    gate.changed.notify_all();
  }
  // The loop is not iterated between opening the gate and this call, so the released hand-over is
  // handled by a primary that is already closing.
  primary.StopTakingHandOvers();  // the person closed the window just then
  ASSERT_TRUE(IterateUntil([&] { return peer.HasExited(); }));
  EXPECT_EQ(peer.ReadLine(), "remote");
  // The peer's lines tell the story in order: it found a primary, was turned away, then took the
  // role itself.
  EXPECT_EQ(peer.ReadLine(), "refused") << "a closing window took a start";
  EXPECT_EQ(peer.ReadLine(), "primary") << "the refused start did not become the instance with a window";
  // The refused path ends with status 3, unlike the 0 of a hand-over that was accepted.
  EXPECT_EQ(peer.Wait(), 3);
  EXPECT_TRUE(launched.empty());
  // The filter holds a pointer to gate, which is declared after primary and so destroyed before
  // it; the filter must come off while gate still exists.
  g_dbus_connection_remove_filter(own, filter);
}

namespace {

// A desktop notification server on the test bus (the freedesktop interface that notification daemons
// serve): it keeps what it was asked to show and lets the test click a notification.
class FakeNotificationServer {
 public:
  struct Shown {
    std::uint32_t id;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
  };

  FakeNotificationServer() {
    // A connection of its own lets the server leave the bus without closing the one the
    // application uses. The message bus flag makes GDBus perform the greeting that gives it a
    // unique name.
    connection_ = g_dbus_connection_new_for_address_sync(
        tarvolin::testing::TestSessionBus().Address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(Introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&FakeNotificationServer::OnCall, nullptr, nullptr, {}};
    // Calls are dispatched on the main context that is the thread's default at registration.
    // OnCall therefore runs inside IterateUntil on the test's thread, and shown needs no lock.
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The name is requested after the object is registered, so a client that finds the name also
    // finds something to call.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  ~FakeNotificationServer() {
    g_dbus_connection_unregister_object(connection_, registration_);
    // Closing the connection makes the bus give up the name, so a later round can run with no
    // server present.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  // The person clicks the notification itself (not one of its buttons).
  void Click(std::uint32_t id) {
    // A null destination broadcasts the signal to whoever subscribed. The flush below waits until
    // it has been sent.
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

  // Filled by Notify in order of arrival; the entry at index i has id i + 1.
  std::vector<Shown> shown;

 private:
  static constexpr const char* Introspection =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
      "<arg type='u' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
      "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
      "</interface></node>";

  // Each branch must answer the invocation, or the caller would wait until its call times out.
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* me = static_cast<FakeNotificationServer*>(self);
    std::string name = method;
    if (name == "Notify") {
      const char *appName, *icon, *summary, *body;
      std::uint32_t replaces;
      GVariantIter* actions;
      GVariant* hints;
      int timeout;
      // The &s strings point into parameters and are not freed; they are copied into the entry.
      // The iterator and the hints are owned by this function and are released below.
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary, &body, &actions,
                    &hints, &timeout);
      // Ids start at 1: with nothing shown yet, 0 + 1 = 1. A call that names a notification to
      // replace is also kept as a new entry.
      Shown entry{static_cast<std::uint32_t>(me->shown.size() + 1), summary, body, {}};
      const char* action;
      while (g_variant_iter_next(actions, "&s", &action)) entry.actions.emplace_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      me->shown.push_back(entry);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", entry.id));
    } else if (name == "GetCapabilities") {
      const char* capabilities[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else {
      // A null value sends an empty reply, which fits CloseNotification because it declares no
      // output.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GDBusConnection* connection_ = nullptr;
  unsigned registration_ = 0;
};

}  // namespace

TEST_F(DesktopApplicationTests, AClickOnAToastsNotificationLaunchesTheApplicationWithItsArgument) {
  // The server takes its name before the application exists, so the presenter finds it on its
  // first toast.
  FakeNotificationServer server;
  DesktopApplication primary(TestId());
  ASSERT_TRUE(primary.Register());
  std::vector<std::string> launched;
  primary.Launched = [&](std::string arguments) { launched.push_back(std::move(arguments)); };

  NotificationPresenter presenter(primary);
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  toast->SetText(0, "Extracted");
  toast->SetText(1, "Click to open the folder");
  toast->SetLaunch("folderToken=tok-1");
  presenter.Show(toast);
  ASSERT_TRUE(IterateUntil([&] { return !server.shown.empty(); }));
  EXPECT_EQ(server.shown[0].summary, "Extracted");
  EXPECT_EQ(server.shown[0].body, "Click to open the folder");
  // Actions arrive as one flat list of keys and labels. The first key must be "default", the one
  // Click sends back.
  ASSERT_FALSE(server.shown[0].actions.empty());
  EXPECT_EQ(server.shown[0].actions[0], "default");

  server.Click(server.shown[0].id);
  ASSERT_TRUE(IterateUntil([&] { return !launched.empty(); }));
  EXPECT_EQ(launched, std::vector<std::string>{"folderToken=tok-1"});
}

TEST_F(DesktopApplicationTests, AToastReachesTheNotificationServerAndWithoutOneNothingIsPrinted) {
  for (bool served : {true, false}) {
    SCOPED_TRACE(served ? "with a notification server" : "without a notification server");
    std::optional<FakeNotificationServer> server;
    // The optional is destroyed at the end of each round, so the second round starts after the
    // first server has left the bus.
    if (served) server.emplace();
    // No application is registered in this test, so the peer becomes the primary itself. The
    // suffix gives each round an id of its own.
    ChildProcess peer({TARVOLIN_WINDOW_TESTPEER, TestId() + (served ? "Served" : "Alone"), "toast"});
    // The peer's notification reaches the server on this loop.
    ASSERT_TRUE(IterateUntil([&] { return peer.HasExited() && (!served || !server->shown.empty()); }));
    EXPECT_EQ(peer.ReadLine(), "primary");
    EXPECT_EQ(peer.ReadLine(), "shown");
    EXPECT_EQ(peer.ReadLine(), "") << "nothing else printed";
    EXPECT_EQ(peer.Wait(), 0);
    if (served) {
      EXPECT_EQ(server->shown.size(), 1u);
    }
  }
}
