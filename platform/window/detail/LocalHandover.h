// Activations handed from a later instance to the primary one where there is no session bus: the
// primary listens on a socket in the user's runtime folder ($XDG_RUNTIME_DIR, which must be the user's
// own and writable by nobody else), and a later instance that reaches it sends its files or launch
// arguments there and exits. A message is its kind ("open" or "launch") and its fields, each ended by
// a NUL byte; the sender ends its side of the connection after it, and the primary answers one byte
// once it has taken the whole message. Both ends check that the other runs as the
// same user. The primary takes no more than a real start sends (1 MiB, 10,000 paths), holds a few
// unfinished connections at a time (a few per sending process), each for a short time only, and
// forgets a message once it has been handled.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin::platform::window::detail {

class LocalHandover {
 public:
  struct Activation {
    std::string kind;  // "open" (fields: one or more absolute paths) or "launch" (one field: the arguments)
    std::vector<std::string> fields;
  };

  static constexpr std::size_t LongestMessage = 1u << 20;
  static constexpr std::size_t MostFields = 10000;
  /// Unfinished connections held at once, and of those from one process.
  static constexpr std::size_t MostPending = 16;
  static constexpr std::size_t MostPendingPerPeer = 3;
  /// A connection that has not brought its whole message within this time is closed.
  static constexpr std::chrono::milliseconds PendingTimeout{2000};

  /// Where the primary instance of the application `id` listens; empty without a runtime folder, or
  /// when that folder is not the user's own or others may write to it (each process is then a primary
  /// of its own; why is said on standard error).
  static std::string SocketPath(const std::string& id);
  /// A connection to the primary listening at `path`; null when none answers there, or when what
  /// answers runs as another user.
  static std::unique_ptr<LocalHandover> Connect(const std::string& path);
  /// Listens at `path` on the main loop, replacing a socket its instance left behind; null when
  /// another instance listens there already (reach it with Connect) or the socket cannot be made.
  /// `received` runs on the main loop's thread, once per message. Unfinished connections are closed
  /// after `pendingTimeout`.
  static std::unique_ptr<LocalHandover> Listen(const std::string& path, std::function<void(Activation)> received,
                                               std::chrono::milliseconds pendingTimeout = PendingTimeout);

  ~LocalHandover();
  LocalHandover(const LocalHandover&) = delete;
  LocalHandover& operator=(const LocalHandover&) = delete;

  /// On a connection: sends `activation` and ends the message; false when it could not be sent whole.
  bool Send(const Activation& activation);
  /// After Send: how the primary answered. It answers Taken once it has the whole message; a primary
  /// that is closing no longer listens, and one that ends drops the connection: Refused. None: no
  /// answer within `limit`.
  enum class Answer { Taken, Refused, None };
  Answer AwaitTaken(std::chrono::milliseconds limit);

  /// The unfinished connections the listener holds now.
  std::size_t PendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    int fd = -1;
    pid_t peer = 0;
    unsigned source = 0;
    unsigned timeout = 0;
    std::string bytes;
  };

  LocalHandover() = default;
  void Accept();
  void WatchListening();
  void Read(Pending& pending);
  void Drop(Pending& pending);

  int fd_ = -1;
  unsigned source_ = 0;
  unsigned resume_ = 0;  // while accepting is paused (no descriptor left), the timer that resumes it
  std::string path_;  // set on the listening side, which removes its socket at the end
  std::function<void(Activation)> received_;
  std::chrono::milliseconds pendingTimeout_ = PendingTimeout;
  std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace tarvolin::platform::window::detail
