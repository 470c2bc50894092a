// The base of the application's pages: it asks the window for the smallest size the pages are laid
// out for, and keeps the view's system navigation manager once a page has taken it.
//
// It also keeps the keyboard inside the page: a shown page takes the focus on its main list's first
// entry (else its first control), and the arrow keys move through a list's entries, or from control
// to control elsewhere.
#pragma once

#include <string>

#include "platform/ui/Page.h"
#include "platform/ui/SystemNavigationManager.h"

namespace tarvolin::ui::shell {

class LayoutPage : public platform::ui::Page {
 public:
  LayoutPage();

  /// Gives the keyboard focus to the first entry of the page's main list, else to the first control
  /// of the page that can take it. False when nothing could.
  bool FocusMain();
  /// Whether a dialog (an open popup with something to focus, not a toast, or a message the window
  /// holds modal) is over the window.
  static bool IsDialogOpen();
  /// A back request (the title bar's back arrow) over an open dialog does what Esc does there: the
  /// dialog gets an Esc press (it closes or ignores it). False, doing nothing, when no dialog is open.
  static bool PressEscapeInDialog();
  /// Gives the keyboard focus to the first element inside `scope` that can take it.
  static bool FocusFirstIn(platform::ui::UIElement& scope);
  /// The element `path` names inside `scope`, or null: "Outer.Inner" names an element inside the
  /// user control "Outer" (a user control has names of its own).
  static std::shared_ptr<platform::ui::FrameworkElement> FindPart(platform::ui::FrameworkElement& scope,
                                                                  const std::string& path);

 protected:
  /// Loads the page's markup ("ms-appx:///Views/...") once, then sets up its banner places
  /// ("TopWideBanner", "BottomWideBanner") and ad panels: active only where the presenter draws
  /// pictures (the desktop window), collapsed elsewhere.
  void InitializeComponent(const std::string& uri);
  /// The element `path` names in the page ("Outer.Inner" inside a user control), or null.
  template <typename T>
  std::shared_ptr<T> Part(const std::string& path) {
    return std::dynamic_pointer_cast<T>(FindPart(*this, path));
  }
  /// The name (a path as Part takes it) of the list that takes the focus first when the page is shown.
  void SetMainListName(std::string name) { mainListName_ = std::move(name); }
  /// The page's line of keys ("KeysText"). While a dialog is open the line names the dialog's keys
  /// instead; the page's own line comes back when it closes.
  std::string PageKeys();
  void SetPageKeys(std::string text);

  platform::ui::SystemNavigationManager* SystemNavigationManager = nullptr;

 private:
  void OnArrowKey(platform::ui::KeyRoutedEventArgs& e);
  void SetUpAdPlaces();
  void FollowDialogKeys();

  bool contentLoaded_ = false;
  std::string mainListName_;
  bool mainListHasEntries_ = false;
  std::string pageKeys_;
  bool pageKeysRead_ = false;
  /// The dialog's line of keys shown in place of the page's, or null while no dialog is open.
  const std::string* shownDialogKeys_ = nullptr;
};

}  // namespace tarvolin::ui::shell
