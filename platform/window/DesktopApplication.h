// The application's presence in a desktop session: one GtkApplication per session under the
// application's id. The first process to register becomes the primary instance and owns the window;
// a later `tarvolin FILE...` or `tarvolin --launch ARGS` registers, finds the primary, hands it its
// files (a file activation) or its arguments (a launch activation) and exits once the primary said it
// took them. A primary that is closing takes nothing: it gives up its name at once, refuses what
// reached it before, and the later start registers again and becomes the primary itself. Clicked
// notifications reach the primary as a launch with the toast's argument. What an activation does is
// the application's business: this type only carries it to the primary's handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkApplication GtkApplication;
typedef struct _GVariant GVariant;

namespace tarvolin::platform::window {

namespace detail {
class LocalHandover;
}

class DesktopApplication {
 public:
  /// The application's id on the session bus and for its desktop entry, icon and notifications.
  static constexpr const char* DefaultId = "io.tarvolin.Tarvolin";
  /// The action that a launch activation (and a notification's click) runs, with the arguments.
  static constexpr const char* LaunchAction = "launch";

  explicit DesktopApplication(const std::string& id = DefaultId);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  /// Registers with the session bus; true when this process is the primary instance. Without a session
  /// bus the instances find each other through a socket in the user's runtime folder instead (and
  /// without that folder every process is its own primary). The primary's GTK is started here.
  /// Called again after a hand-over was refused, it registers anew. Throws InvalidOperationException
  /// when the bus refuses the registration.
  bool Register();
  bool IsPrimary() const;

  /// What became of a hand-over: the primary took it; refused it (it is closing: register again); or
  /// did not answer within HandOverLimit.
  enum class HandOver { Taken, Refused, Unanswered };
  static constexpr int HandOverLimitMilliseconds = 20000;
  /// From a second instance: hands `paths` (relative ones are taken from the working folder) to the
  /// primary as a file activation and waits for its answer.
  HandOver ForwardFiles(const std::vector<std::string>& paths);
  /// From a second instance: hands `arguments` to the primary as a launch activation ("" = a plain
  /// launch, which brings the window forward) and waits for its answer.
  HandOver ForwardLaunch(const std::string& arguments);
  /// On the primary, as it starts closing: takes no hand-over any more and gives up its place, so that
  /// a later start opens a window of its own. Refuses what reaches it from now on.
  void StopTakingHandOvers();

  /// On the primary, raised on the main loop's thread: files from another instance (absolute paths,
  /// in the order given) ...
  std::function<void(std::vector<std::string> paths)> FilesOpened;
  /// ... and launches, from another instance or from a click on one of the application's
  /// notifications (the toast's launch argument; "" for a plain launch).
  std::function<void(std::string arguments)> Launched;

  /// Shows a notification of the application; a click on it (its default action) launches the
  /// application with `launchArguments`. Replaces an earlier notification with the same `id`. Nothing
  /// is sent where the session has no notification server.
  void SendNotification(const std::string& id, const std::string& title, const std::string& body,
                        const std::string& launchArguments);

  GtkApplication* Native() const { return application_; }
  const std::string& Id() const { return id_; }

 private:
  void Create();
  void RegisterLocally();
  void ServeHandOvers();
  HandOver CallPrimary(const char* method, GVariant* parameters);
  HandOver SendLocally(const char* kind, std::vector<std::string> fields);
  void Take(const std::string& kind, std::vector<std::string> fields);
  static std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths);

  std::string id_;
  GtkApplication* application_ = nullptr;
  bool registered_ = false;
  bool taking_ = true;  // hand-overs, while primary
  unsigned handOverObject_ = 0;  // the primary's hand-over object on the bus
  // Without a session bus: the primary's listening socket, or a later instance's connection to it.
  std::unique_ptr<detail::LocalHandover> handover_;
  bool handsOver_ = false;
};

}  // namespace tarvolin::platform::window
