/*
 * Exercises LocalHandover over real Unix sockets: one side listens at a path in a temporary
 * folder, the other connects and sends an activation, from this process or from a forked child.
 * The listener works from GLib's default main context on the test's own thread, so a test has to
 * iterate that context before it looks at `received`. Forked children stand in for other processes
 * and other users, and report back through their exit status, a pipe or the socket itself. Order
 * matters throughout: what is sent before an iteration waits in the socket, and destroying the
 * listener in between changes its outcome.
 */
#include "platform/window/detail/LocalHandover.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using tarvolin::platform::window::detail::LocalHandover;

namespace {

// Runs what is ready on the default main context: the connections already made, their bytes already sent.
void RunReady() {
  // FALSE keeps an iteration from waiting, so the loop ends at the first pass that dispatches
  // nothing. A timer due later is not waited for; RunUntil is for that.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Writes `bytes` to the socket at `path` as another process would, and closes.
void SendRaw(const std::string& path, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strcpy checks no length: the path and its NUL must fit in sun_path, 108 bytes on Linux, so
  // scratch folders need short names.
  std::strcpy(address.sun_path, path.c_str());
  // The kernel completes the connection from the listen backlog, before the listener accepts it.
  // That lets one thread connect, write and close first, and run the listener afterwards.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // An empty message passes too: write returns 0, and the listener sees only the end of the
  // stream.
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The bytes of a literal, NUL bytes inside included, without the one that ends it.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the ending NUL: "launch\0\0" has N = 9 and gives 8 bytes. Building the string from
  // the pointer alone would stop at the first NUL and give 6.
  return std::string(literal, N - 1);
}

}  // namespace

TEST(LocalHandoverTests, ASocketLeftByAnEndedInstanceIsTakenOverAndASecondListenerReachesTheFirst) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  {
    // An instance that ended without removing its socket.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // bind creates the socket file and close does not remove it, so the path exists from here on
    // with nobody behind it. A plain bind to it would fail with EADDRINUSE, which Listen has to
    // get past.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  EXPECT_EQ(LocalHandover::Connect(path), nullptr) << "nobody listens on a socket left behind";
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
  // A live listener must not be displaced as the stale socket was; the Connect that follows shows
  // the first one is still reachable.
  EXPECT_EQ(LocalHandover::Listen(path, nullptr), nullptr) << "the socket has its listener";

  auto later = LocalHandover::Connect(path);
  ASSERT_NE(later, nullptr);
  // Send has to succeed before the listener has had a turn, since both share this thread; the
  // message waits in the socket until RunReady.
  EXPECT_TRUE(later->Send({"open", {"/tmp/a b.zip", "/tmp/два.7z"}}));
  RunReady();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].kind, "open");
  EXPECT_EQ(received[0].fields, (std::vector<std::string>{"/tmp/a b.zip", "/tmp/два.7z"}));

  primary.reset();
  EXPECT_EQ(LocalHandover::Connect(path), nullptr) << "the socket goes with its listener";
}

TEST(LocalHandoverTests, AStartHearsThatItWasTakenAndAClosingPrimaryRefusesWhatItHasNotTaken) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);

  auto first = LocalHandover::Connect(path);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->Send({"launch", {""}}));
  // The listener gets its turn before AwaitTaken blocks this thread, so its answer can already be
  // there to read.
  RunReady();
  EXPECT_EQ(first->AwaitTaken(std::chrono::seconds(10)), LocalHandover::Answer::Taken);
  ASSERT_EQ(received.size(), 1u);

  // The window starts closing with a start's message on its way: it is refused, not lost, and the
  // socket is free for that start to listen itself.
  auto second = LocalHandover::Connect(path);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->Send({"open", {"/tmp/a.zip"}}));
  // No iteration runs between Send and this reset, so the handler has not seen the message, and
  // the refusal must come from the listener's destruction.
  primary.reset();
  EXPECT_EQ(second->AwaitTaken(std::chrono::seconds(10)), LocalHandover::Answer::Refused);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(LocalHandover::Connect(path), nullptr);
  // The new listener is a temporary, gone at the end of this statement.
  EXPECT_NE(LocalHandover::Listen(path, nullptr), nullptr) << "the refused start cannot take the closing one's place";
}

TEST(LocalHandoverTests, OnlyWholeMessagesOfAKnownKindAreTaken) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
  // A message is a kind and its field or fields, each ended by a NUL. "open\0" has no field,
  // "launch\0cut" lacks the last NUL, and "launch\0one\0two\0" has one field too many for its
  // kind.
  const struct {
    std::string bytes;
    bool taken;
  } cases[] = {
      {Bytes("launch\0folderToken=ab\0"), true},
      {Bytes("launch\0\0"), true},
      {Bytes("open\0/a.zip\0"), true},
      {Bytes("open\0"), false},
      {Bytes("launch\0cut"), false},
      {Bytes("launch\0one\0two\0"), false},
      {Bytes("remove\0/home\0"), false},
      {Bytes(""), false},
  };
  for (const auto& c : cases) {
    received.clear();
    SendRaw(path, c.bytes);
    RunReady();
    EXPECT_EQ(received.size(), c.taken ? 1u : 0u) << "message of " << c.bytes.size() << " bytes: " << c.bytes;
  }
}

namespace {

// A connection from this process that sends nothing and stays open.
int ConnectIdle(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // The descriptor is already closed here; on success the caller owns it and must close it.
    return -1;
  }
  return fd;
}

// Runs `body` in a child process (as `uid` when given) and returns its exit status.
int InChild(const std::function<int()>& body, uid_t uid = static_cast<uid_t>(-1)) {
  // The child works on a copy of the memory, so what `body` changes never reaches the parent; only
  // the exit status does. Leaving by _exit skips the destructors of copied objects, such as the
  // parent's listener, whose end would take the socket away.
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because a process that has given up root may no longer change it.
    // Status 99 tells a failed switch from a result of `body`.
    if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and gives -1, which no real status (0 to 255)
  // equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the main loop until `done`, looking again at least every few milliseconds, for at most `rounds` looks.
template <typename Done>
void RunUntil(Done done, int rounds = 2000) {
  // The ticker does nothing itself; it wakes the blocking iteration below, so `done` is checked
  // even when no socket stirs. With 2000 rounds of up to 5 ms, an idle wait ends after roughly 10
  // seconds.
  guint ticker = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Running out of rounds is not reported, so callers check the state they waited for themselves.
  for (int i = 0; i < rounds && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(ticker);
}

}  // namespace

TEST(LocalHandoverTests, AMessageIsAtMostWhatARealStartSends) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
  // `length` counts the slash but not the NUL: open(2, 8) gives the 5 bytes of "open\0" and two
  // paths of 9 bytes, 23 in all.
  auto open = [](std::size_t paths, std::size_t length) {
    std::string bytes = Bytes("open\0");
    for (std::size_t i = 0; i < paths; ++i) bytes += "/" + std::string(length - 1, 'a') + '\0';
    return bytes;
  };
  // Each pair tests one limit alone. 10,000 paths of 9 bytes make about 90 KB, far below 1 MiB, so
  // the count decides. 255 paths of 4,096 bytes plus 5 make 1,044,485 bytes, under the 1,048,576
  // of 1 MiB; 257 make 1,052,677, over it.
  const struct {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"10,000 paths", open(LocalHandover::MostFields, 8), true},
      {"10,001 paths", open(LocalHandover::MostFields + 1, 8), false},
      {"255 paths of 4 KB, within 1 MiB", open(255, 4095), true},
      {"257 paths of 4 KB, past 1 MiB", open(257, 4095), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    received.clear();
    // Sent from another process, as a start does; the window reads while it is sent.
    pid_t child = ::fork();
    if (child == 0) {
      int fd = ConnectIdle(path);
      std::size_t sent = 0;
      while (fd >= 0 && sent < c.bytes.size()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the listener midway into an error instead of a SIGPIPE that kills
        // the child.
        auto n = ::send(fd, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    int status = 0;
    // WNOHANG keeps this thread reading: a child with a full socket buffer stands still in send
    // until the listener empties it, so a blocking wait could hang both.
    RunUntil([&] { return ::waitpid(child, &status, WNOHANG) == child && primary->PendingCount() == 0; });
    // A short message can be sent and its child gone before the connection is accepted, when
    // nothing counts as pending yet; this takes what is left.
    RunReady();
    EXPECT_EQ(received.size(), c.taken ? 1u : 0u);
    EXPECT_EQ(primary->PendingCount(), 0u) << "a message is not kept once handled";
  }
}

TEST(LocalHandoverTests, HeldConnectionsAreBoundedAndClosedWhileAGenuineStartStillGetsThrough) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(
      path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); }, std::chrono::milliseconds(50));
  ASSERT_NE(primary, nullptr);
  // One process holds many connections without a word.
  std::vector<int> held;
  // Running the listener after each connection empties the backlog; a full one would make the next
  // blocking connect wait forever.
  for (int i = 0; i < 40; ++i) {
    int fd = ConnectIdle(path);
    if (fd >= 0) held.push_back(fd);
    RunReady();
  }
  EXPECT_LE(primary->PendingCount(), LocalHandover::MostPendingPerPeer);
  // A real start from another process is heard meanwhile.
  EXPECT_EQ(InChild([&] {
              auto later = LocalHandover::Connect(path);
              return later && later->Send({"open", {"/tmp/a.zip"}}) ? 0 : 1;
            }),
            0);
  // InChild blocked this thread until the child had ended, so the message is read only now, after
  // its sender is gone.
  RunUntil([&] { return !received.empty(); });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].fields, (std::vector<std::string>{"/tmp/a.zip"}));
  // Connections that never complete a message are closed after a short time.
  RunUntil([&] { return primary->PendingCount() == 0; });
  EXPECT_EQ(primary->PendingCount(), 0u);
  // Closed only now, so that the count above fell to zero by the listener's doing and not because
  // this end hung up.
  for (int fd : held) ::close(fd);
}

TEST(LocalHandoverTests, AcceptingPausesInsteadOfSpinningWhenNoDescriptorIsLeft) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  auto primary = LocalHandover::Listen(path, [](LocalHandover::Activation) {});
  ASSERT_NE(primary, nullptr);
  std::vector<int> held;
  // No iteration follows, so all four wait unaccepted in the backlog and keep the listening socket
  // readable.
  for (int i = 0; i < 4; ++i) held.push_back(ConnectIdle(path));
  // No descriptor left for the window to accept them with.
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  // Only the soft limit is lowered, so it can be raised again without privileges.
  rlimit tight = before;
  // dup returns the lowest free number. With 0 to 11 open it gives 12, and a limit of 12 allows no
  // number above 11: open descriptors go on working, but accept gets no new one.
  int probe = ::dup(0);
  tight.rlim_cur = static_cast<rlim_t>(probe);
  ::close(probe);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Bounded by hand because RunReady might not return: a listener that simply tried again would be
  // dispatched on every pass.
  int dispatches = 0;
  while (dispatches < 1000 && g_main_context_iteration(nullptr, FALSE)) ++dispatches;
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_LT(dispatches, 10) << "the window kept trying to accept";
  EXPECT_EQ(primary->PendingCount(), 0u);
  for (int fd : held) ::close(fd);
}

TEST(LocalHandoverTests, OnlyTheSameUserIsHeardOrHandedAnything) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
  constexpr uid_t kOther = 65534;
  // A folder both users reach, as a shared runtime folder would be.
  char pattern[] = "/tmp/tarvolin-shared-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string shared = pattern;
  ::chmod(shared.c_str(), 01777);
  auto path = shared + "/app.activation";
  // Another user listens where the window would be: a start hands it nothing.
  int ready[2];
  // The stranger writes one byte once it listens and its socket is open to all, so the parent
  // cannot connect too early.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t stranger = ::fork();
  if (stranger == 0) {
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(99);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) ::_exit(98);
    ::chmod(path.c_str(), 0777);
    char one = 1;
    (void)::write(ready[1], &one, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char one = 0;
  // The parent has closed its own writing end, so a stranger that exits early makes this read
  // return 0 instead of blocking.
  ASSERT_EQ(::read(ready[0], &one, 1), 1) << "the other user's listener did not start";
  // A listener is there and the socket's mode lets everyone in, so the refusal has to come from
  // Connect telling the users apart.
  EXPECT_EQ(LocalHandover::Connect(path), nullptr);
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);
  ::unlink(path.c_str());
  ::close(ready[0]);

  // And the window hears no other user.
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
  ::chmod(path.c_str(), 0777);
  int sent = InChild(
      [&] {
        int fd = ConnectIdle(path);
        std::string bytes = Bytes("open\0/tmp/x.zip\0");
        return fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
      },
      kOther);
  // Only a failed change of user matters here. The child may well connect and write successfully,
  // since the listener looks at the connection later, in RunReady.
  EXPECT_NE(sent, 99);
  RunReady();
  EXPECT_TRUE(received.empty());
  // The same path still serves the window's own user after a stranger was turned away.
  EXPECT_EQ(InChild([&] {
              auto later = LocalHandover::Connect(path);
              return later && later->Send({"open", {"/tmp/y.zip"}}) ? 0 : 1;
            }),
            0);
  RunUntil([&] { return !received.empty(); });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].fields.front(), "/tmp/y.zip");
  // The socket goes with its listener, which leaves the folder empty, as rmdir requires.
  primary.reset();
  ::rmdir(shared.c_str());
}

TEST(LocalHandoverTests, ARuntimeFolderThatIsNotTheUsersAloneGetsNoSocket) {
  auto runtime = tarvolin::testing::MakeScratchFolder("runtime-modes");
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // setenv may invalidate the pointer from getenv, so the value is copied first; afterwards
  // `before` only tells whether the variable was set.
  std::string saved = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Write permission for others makes the difference: 0755 lets them read and still gets a path,
  // while 0770 and 01777 let them write and get none.
  const struct {
    const char* name;
    mode_t mode;
    bool shared;
  } cases[] = {
      {"private", 0700, false},
      {"readable by others", 0755, false},
      {"writable by the group", 0770, true},
      {"writable by all", 01777, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(runtime.c_str(), c.mode);
    EXPECT_EQ(LocalHandover::SocketPath("app").empty(), c.shared);
  }
  ::chmod(runtime.c_str(), 0700);
  if (::geteuid() == 0) {
    // The mode is back at 0700, so only the owner can be the reason for the empty path.
    ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(LocalHandover::SocketPath("app").empty()) << "a folder of another user";
  }
  // Later tests in this process see the variable as it was, with unset kept apart from empty.
  if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}
