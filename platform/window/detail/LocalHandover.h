// Activations handed from a later instance to the primary one where there is no session bus: the
// primary listens on a socket in the user's runtime folder ($XDG_RUNTIME_DIR, which only the user can
// enter), and a later instance that reaches it sends its files or launch arguments there and exits.
// A message is its kind ("open" or "launch") and its fields, each ended by a NUL byte; the sender
// closes the connection after it.
#pragma once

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

  /// Where the primary instance of the application `id` listens; empty without a runtime folder
  /// (each process is then a primary of its own).
  static std::string SocketPath(const std::string& id);
  /// A connection to the primary listening at `path`; null when none answers there.
  static std::unique_ptr<LocalHandover> Connect(const std::string& path);
  /// Listens at `path` on the main loop, replacing a socket its instance left behind; null when
  /// another instance listens there already (reach it with Connect) or the socket cannot be made.
  /// `received` runs on the main loop's thread, once per message.
  static std::unique_ptr<LocalHandover> Listen(const std::string& path,
                                               std::function<void(Activation)> received);

  ~LocalHandover();
  LocalHandover(const LocalHandover&) = delete;
  LocalHandover& operator=(const LocalHandover&) = delete;

  /// On a connection: sends `activation` and closes; false when it could not be sent whole.
  bool Send(const Activation& activation);

 private:
  struct Pending {
    int fd = -1;
    unsigned source = 0;
    std::string bytes;
  };

  LocalHandover() = default;
  void Accept();
  void Read(Pending& pending);
  void Drop(Pending& pending);

  int fd_ = -1;
  unsigned source_ = 0;
  std::string path_;  // set on the listening side, which removes its socket at the end
  std::function<void(Activation)> received_;
  std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace tarvolin::platform::window::detail
