#include "platform/window/detail/LocalHandover.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarvolin::platform::window::detail {

namespace {

// How long a start waits for a listener whose queue of connections is full, and for its message to
// leave; and how long the listener stops accepting when it has no descriptor left.
constexpr int kConnectTries = 20;
constexpr int kConnectPauseMilliseconds = 50;
constexpr int kSendSeconds = 2;
constexpr unsigned kAcceptPauseMilliseconds = 200;
constexpr char TakenByte = '1';

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The process at the other end of a connected socket, when it runs as this process's user.
bool PeerIsSameUser(int fd, pid_t* pid = nullptr) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  if (pid != nullptr) *pid = peer.pid;
  return peer.uid == ::geteuid();
}

// A connected socket to `path`, or -1 with errno telling why not. A listener whose queue is full is
// tried again for a moment rather than waited for without end.
int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!AddressOf(path, address)) return errno = ENAMETOOLONG, -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      timeval limit{kSendSeconds, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      return fd;
    }
    if (errno != EAGAIN) break;
    ::poll(nullptr, 0, kConnectPauseMilliseconds);
  }
  int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

std::string LocalHandover::SocketPath(const std::string& id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  // Whoever may write to the folder could put a socket of theirs where the window's would be.
  struct stat folder {};
  const char* fault = nullptr;
  if (::stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode))
    fault = "is not a folder";
  else if (folder.st_uid != ::geteuid())
    fault = "belongs to another user";
  else if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    fault = "may be written to by other users";
  if (fault != nullptr) {
    std::fprintf(stderr,
                 "tarvolin: the runtime folder %s %s, so no socket is used there: this start does not reach "
                 "an open window and opens its own.\n",
                 runtime, fault);
    return {};
  }
  std::string path = std::string(runtime) + "/" + id + ".activation";
  sockaddr_un address;
  return AddressOf(path, address) ? path : std::string();
}

std::unique_ptr<LocalHandover> LocalHandover::Connect(const std::string& path) {
  int fd = ConnectTo(path);
  if (fd < 0) return nullptr;
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    std::fprintf(stderr,
                 "tarvolin: another user's process listens at %s; nothing is handed to it, and this start "
                 "opens its own window.\n",
                 path.c_str());
    return nullptr;
  }
  std::unique_ptr<LocalHandover> connection(new LocalHandover);
  connection->fd_ = fd;
  return connection;
}

std::unique_ptr<LocalHandover> LocalHandover::Listen(const std::string& path, std::function<void(Activation)> received,
                                                     std::chrono::milliseconds pendingTimeout) {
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
  if (!bound || ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
    if (bound) ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<LocalHandover> listener(new LocalHandover);
  listener->fd_ = fd;
  listener->path_ = path;
  listener->received_ = std::move(received);
  listener->pendingTimeout_ = pendingTimeout;
  listener->WatchListening();
  return listener;
}

LocalHandover::~LocalHandover() {
  for (auto& pending : pending_) {
    g_source_remove(pending->source);
    if (pending->timeout) g_source_remove(pending->timeout);
    ::close(pending->fd);
  }
  if (source_) g_source_remove(source_);
  if (resume_) g_source_remove(resume_);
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
  ::shutdown(fd_, SHUT_WR);
  return sent == message.size();
}

LocalHandover::Answer LocalHandover::AwaitTaken(std::chrono::milliseconds limit) {
  if (fd_ < 0) return Answer::Refused;
  pollfd ready{fd_, POLLIN, 0};
  int polled;
  while ((polled = ::poll(&ready, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
  }
  if (polled == 0) return Answer::None;
  char answer = 0;
  ssize_t n;
  while ((n = ::read(fd_, &answer, 1)) < 0 && errno == EINTR) {
  }
  return n == 1 && answer == TakenByte ? Answer::Taken : Answer::Refused;
}

void LocalHandover::WatchListening() {
  source_ = g_unix_fd_add(
      fd_, G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        static_cast<LocalHandover*>(self)->Accept();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void LocalHandover::Accept() {
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The connection stays queued and the socket stays ready: accepting pauses for a moment instead
      // of being called again and again.
      g_source_remove(source_);
      source_ = 0;
      resume_ = g_timeout_add(
          kAcceptPauseMilliseconds,
          [](gpointer self) -> gboolean {
            auto* me = static_cast<LocalHandover*>(self);
            me->resume_ = 0;
            me->WatchListening();
            return G_SOURCE_REMOVE;
          },
          this);
    }
    return;
  }
  // Only the user's own processes hand anything over, each with a few connections at a time.
  pid_t peer = 0;
  bool refused = !PeerIsSameUser(fd, &peer) || pending_.size() >= MostPending ||
                 static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), [peer](const auto& p) {
                   return p->peer == peer;
                 })) >= MostPendingPerPeer;
  if (refused) {
    ::close(fd);
    return;
  }
  auto pending = std::make_unique<Pending>();
  pending->fd = fd;
  pending->peer = peer;
  struct Context {
    LocalHandover* self;
    Pending* pending;
  };
  auto destroy = [](gpointer data) { delete static_cast<Context*>(data); };
  pending->source = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer data) -> gboolean {
        auto* context = static_cast<Context*>(data);
        context->self->Read(*context->pending);  // may end the connection, and this source with it
        return G_SOURCE_CONTINUE;
      },
      new Context{this, pending.get()}, destroy);
  pending->timeout = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(pendingTimeout_.count()),
      [](gpointer data) -> gboolean {
        auto* context = static_cast<Context*>(data);
        context->pending->timeout = 0;  // this source ends with its return
        context->self->Drop(*context->pending);
        return G_SOURCE_REMOVE;
      },
      new Context{this, pending.get()}, destroy);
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
  for (std::size_t end; parts.size() <= MostFields && (end = pending.bytes.find('\0', at)) != std::string::npos;
       at = end + 1)
    parts.push_back(pending.bytes.substr(at, end - at));
  bool whole = at == pending.bytes.size() && !parts.empty() && parts.size() <= MostFields + 1 &&
               ((parts[0] == "open" && parts.size() > 1) || (parts[0] == "launch" && parts.size() == 2));
  if (whole) {
    activation.kind = parts[0];
    activation.fields.assign(parts.begin() + 1, parts.end());
  }
  // The sender waits to hear that its message was taken; a refused one hears nothing.
  if (whole) {
    char taken = TakenByte;
    ::send(pending.fd, &taken, 1, MSG_NOSIGNAL);
  }
  // The message is handled from its own copy; the connection and its bytes go first.
  Drop(pending);
  if (whole && received_) received_(std::move(activation));
}

void LocalHandover::Drop(Pending& pending) {
  g_source_remove(pending.source);
  if (pending.timeout) g_source_remove(pending.timeout);
  ::close(pending.fd);
  std::erase_if(pending_, [&](const std::unique_ptr<Pending>& p) { return p.get() == &pending; });
}

}  // namespace tarvolin::platform::window::detail
