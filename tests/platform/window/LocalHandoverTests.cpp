#include "platform/window/detail/LocalHandover.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using tarvolin::platform::window::detail::LocalHandover;

namespace {

// Runs what is ready on the default main context: the connections already made, their bytes already sent.
void RunReady() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Writes `bytes` to the socket at `path` as another process would, and closes.
void SendRaw(const std::string& path, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The bytes of a literal, NUL bytes inside included, without the one that ends it.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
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
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  EXPECT_EQ(LocalHandover::Connect(path), nullptr) << "nobody listens on a socket left behind";
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(LocalHandover::Listen(path, nullptr), nullptr) << "the socket has its listener";

  auto later = LocalHandover::Connect(path);
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(later->Send({"open", {"/tmp/a b.zip", "/tmp/два.7z"}}));
  RunReady();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].kind, "open");
  EXPECT_EQ(received[0].fields, (std::vector<std::string>{"/tmp/a b.zip", "/tmp/два.7z"}));

  primary.reset();
  EXPECT_EQ(LocalHandover::Connect(path), nullptr) << "the socket goes with its listener";
}

TEST(LocalHandoverTests, OnlyWholeMessagesOfAKnownKindAreTaken) {
  auto path = (tarvolin::testing::MakeScratchFolder("runtime") / "app.activation").string();
  std::vector<LocalHandover::Activation> received;
  auto primary = LocalHandover::Listen(path, [&](LocalHandover::Activation a) { received.push_back(std::move(a)); });
  ASSERT_NE(primary, nullptr);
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
