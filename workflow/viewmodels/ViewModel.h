// Base of every view model: a busy counter with its notification, the completion message a finished
// pack or unpack run shows, the share and back commands, the page's initialisation command, the
// message boxes and navigation the derived classes use, and a clipboard write that waits until the
// window can take it. View models are held in std::shared_ptr (bindings reach them that way), live on
// the UI thread, and keep themselves alive while an asynchronous command of theirs runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/extensions/BindableObject.h"
#include "platform/core/Event.h"
#include "platform/core/ICommand.h"
#include "platform/ui/PropertyAccessors.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/viewmodels/Messenger.h"
#include "workflow/viewmodels/RelayCommand.h"

namespace tarvolin::platform::ui {
class UIElement;
class Window;
}  // namespace tarvolin::platform::ui

namespace tarvolin::workflow {

class ViewModel : public foundation::BindableObject, public std::enable_shared_from_this<ViewModel> {
 public:
  /// Takes the message boxes and the navigation from the factory (both must be bound).
  ViewModel();
  ~ViewModel() override;
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  std::shared_ptr<platform::ICommand> ShareCommand() const { return shareCommand_; }
  std::shared_ptr<platform::ICommand> GoBackCommand() const { return goBackCommand_; }
  /// The page runs it each time it is shown; each view model sets its own.
  std::shared_ptr<platform::ICommand> InitializeViewModelCommand() const { return initializeViewModelCommand_; }
  const std::shared_ptr<IMessageBoxProvider>& MessageBoxProvider() const { return messageBoxProvider_; }

  std::int32_t BusyCount() const { return busyCount_; }
  /// Stores the count (never below 0), sends a BusyCountChangeMessage on every write and raises
  /// "IsBusy" when being busy changed. "BusyCount" itself is not announced.
  void SetBusyCount(std::int32_t value);
  bool IsBusy() const { return busyCount_ > 0; }

  const std::string& CompletedMessageText() const { return completedMessageText_; }
  void SetCompletedMessageText(std::string value);
  const std::string& CompletedMessageTitle() const { return completedMessageTitle_; }
  void SetCompletedMessageTitle(std::string value);
  bool IsNeedShowCompletedMessage() const { return isNeedShowCompletedMessage_; }
  void SetIsNeedShowCompletedMessage(bool value);

  /// Reports where the share started (true: from the completion message) and opens the share panel.
  void ShareExecute(bool fromCompletedMessage);
  /// Goes back when the navigation can, and shows the application bar again.
  void GoBackExecute();

  /// Registers the base's bindable properties for objects held as std::shared_ptr<T>; each concrete
  /// view model calls it once, then registers its own.
  template <typename T>
  static void RegisterBindings();

  /// Raises the busy count for its lifetime: every exit of an operation lowers it again.
  class BusyScope {
   public:
    explicit BusyScope(ViewModel& owner) : owner_(owner) { owner_.SetBusyCount(owner_.BusyCount() + 1); }
    ~BusyScope() { owner_.SetBusyCount(owner_.BusyCount() - 1); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    ViewModel& owner_;
  };

 protected:
  const std::shared_ptr<IApplicationNavigationProvider>& NavigationProvider() const { return navigationProvider_; }
  void SetInitializeViewModelCommand(std::shared_ptr<platform::ICommand> command) {
    initializeViewModelCommand_ = std::move(command);
  }
  virtual void OnBusyCountChanged(std::int32_t oldValue, std::int32_t newValue);
  /// The messenger of this view model; the process's default one.
  Messenger& MessengerInstance() const { return Messenger::Default(); }

  /// Puts `text` on the clipboard now, or keeps it and writes it as soon as the window is visible (or
  /// its content has the focus, when the clipboard refused it). A later call replaces a waiting text.
  void SetContentToClipboard(const std::string& text);

  /// What the completion message says of opening the output folder: press on the message where a
  /// pointer can, Enter on "Open folder" where only keys reach it (a terminal without a mouse).
  static std::string OpenFolderPrompt();

  /// Asks `message` under the application's name with "Yes" and "No"; true when "Yes" was chosen.
  /// UI thread.
  platform::async::Task<bool> AskYesNoAsync(std::string message);

  /// A strong reference for an asynchronous body to hold (null when the view model is not shared).
  template <typename T>
  std::shared_ptr<T> KeepAlive(T* self) {
    auto owner = weak_from_this().lock();
    return owner ? std::static_pointer_cast<T>(owner) : nullptr;
  }

 private:
  void OnWindowContentGotFocus();
  void OnCurrentWindowVisibilityChanged();
  void DropClipboardSubscriptions();

  std::string clipboardContent_;
  std::string completedMessageTitle_;
  std::string completedMessageText_;
  bool isNeedShowCompletedMessage_ = false;
  std::int32_t busyCount_ = 0;
  std::shared_ptr<RelayCommandOf<bool>> shareCommand_;
  std::shared_ptr<RelayCommand> goBackCommand_;
  std::shared_ptr<platform::ICommand> initializeViewModelCommand_;
  std::shared_ptr<IMessageBoxProvider> messageBoxProvider_;
  std::shared_ptr<IApplicationNavigationProvider> navigationProvider_;

  std::weak_ptr<platform::ui::UIElement> focusSource_;
  platform::EventToken focusToken_ = 0;
  std::weak_ptr<platform::ui::Window> visibilitySource_;
  platform::EventToken visibilityToken_ = 0;
};

template <typename T>
void ViewModel::RegisterBindings() {
  using platform::ui::PropertyAccessors;
  PropertyAccessors::Register<T, std::int32_t>(
      "BusyCount", [](T& m) { return m.BusyCount(); }, [](T& m, std::int32_t v) { m.SetBusyCount(v); });
  PropertyAccessors::Register<T, bool>("IsBusy", [](T& m) { return m.IsBusy(); });
  PropertyAccessors::Register<T, std::string>(
      "CompletedMessageText", [](T& m) { return m.CompletedMessageText(); },
      [](T& m, std::string v) { m.SetCompletedMessageText(std::move(v)); });
  PropertyAccessors::Register<T, std::string>(
      "CompletedMessageTitle", [](T& m) { return m.CompletedMessageTitle(); },
      [](T& m, std::string v) { m.SetCompletedMessageTitle(std::move(v)); });
  PropertyAccessors::Register<T, bool>(
      "IsNeedShowCompletedMessage", [](T& m) { return m.IsNeedShowCompletedMessage(); },
      [](T& m, bool v) { m.SetIsNeedShowCompletedMessage(v); });
  PropertyAccessors::Register<T, std::shared_ptr<platform::ICommand>>("ShareCommand",
                                                                      [](T& m) { return m.ShareCommand(); });
  PropertyAccessors::Register<T, std::shared_ptr<platform::ICommand>>("GoBackCommand",
                                                                      [](T& m) { return m.GoBackCommand(); });
  PropertyAccessors::Register<T, std::shared_ptr<platform::ICommand>>(
      "InitializeViewModelCommand", [](T& m) { return m.InitializeViewModelCommand(); });
}

}  // namespace tarvolin::workflow
