#include "platform/window/detail/LocalHandover.h"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarvolin::platform::window::detail {

namespace {

// Longer messages are not ours: a few thousand paths at most.
constexpr std::size_t LongestMessage = 16u << 20;

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A connected socket to `path`, or -1 with errno telling why not.
int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return errno = ENAMETOOLONG, -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

std::string LocalHandover::SocketPath(const std::string& id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  std::string path = std::string(runtime) + "/" + id + ".activation";
  sockaddr_un address;
  return AddressOf(path, address) ? path : std::string();
}

std::unique_ptr<LocalHandover> LocalHandover::Connect(const std::string& path) {
  int fd = ConnectTo(path);
  if (fd < 0) return nullptr;
  std::unique_ptr<LocalHandover> connection(new LocalHandover);
  connection->fd_ = fd;
  return connection;
}

std::unique_ptr<LocalHandover> LocalHandover::Listen(const std::string& path,
                                                     std::function<void(Activation)> received) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!bound && errno == EADDRINUSE) {
    // A socket nobody listens on any more was left by an instance that ended without removing it.
    int probe = ConnectTo(path);
    if (probe >= 0) {
      ::close(probe);
    } else if (errno == ECONNREFUSED) {
      ::unlink(path.c_str());
      bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
  }
  if (!bound || ::listen(fd, 16) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<LocalHandover> listener(new LocalHandover);
  listener->fd_ = fd;
  listener->path_ = path;
  listener->received_ = std::move(received);
  listener->source_ = g_unix_fd_add(
      fd, G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        static_cast<LocalHandover*>(self)->Accept();
        return G_SOURCE_CONTINUE;
      },
      listener.get());
  return listener;
}

LocalHandover::~LocalHandover() {
  for (auto& pending : pending_) {
    g_source_remove(pending->source);
    ::close(pending->fd);
  }
  if (source_) g_source_remove(source_);
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool LocalHandover::Send(const Activation& activation) {
  std::string message = activation.kind + '\0';
  for (const auto& field : activation.fields) message += field + '\0';
  std::size_t sent = 0;
  while (sent < message.size()) {
    auto n = ::send(fd_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(fd_);
  fd_ = -1;
  return sent == message.size();
}

void LocalHandover::Accept() {
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  auto pending = std::make_unique<Pending>();
  pending->fd = fd;
  struct Context {
    LocalHandover* self;
    Pending* pending;
  };
  pending->source = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer data) -> gboolean {
        auto* context = static_cast<Context*>(data);
        context->self->Read(*context->pending);  // may end the connection, and this source with it
        return G_SOURCE_CONTINUE;
      },
      new Context{this, pending.get()}, [](gpointer data) { delete static_cast<Context*>(data); });
  pending_.push_back(std::move(pending));
}

void LocalHandover::Read(Pending& pending) {
  char buffer[4096];
  for (;;) {
    auto n = ::read(pending.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
    if (n < 0 || pending.bytes.size() + static_cast<std::size_t>(n) > LongestMessage) return Drop(pending);
    if (n == 0) break;
    pending.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // The whole message: its kind and fields, each ended by a NUL byte.
  Activation activation;
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t end; (end = pending.bytes.find('\0', at)) != std::string::npos; at = end + 1)
    parts.push_back(pending.bytes.substr(at, end - at));
  bool whole = at == pending.bytes.size() && !parts.empty() &&
               ((parts[0] == "open" && parts.size() > 1) || (parts[0] == "launch" && parts.size() == 2));
  if (whole) {
    activation.kind = parts[0];
    activation.fields.assign(parts.begin() + 1, parts.end());
  }
  Drop(pending);
  if (whole && received_) received_(std::move(activation));
}

void LocalHandover::Drop(Pending& pending) {
  g_source_remove(pending.source);
  ::close(pending.fd);
  std::erase_if(pending_, [&](const std::unique_ptr<Pending>& p) { return p.get() == &pending; });
}

}  // namespace tarvolin::platform::window::detail
