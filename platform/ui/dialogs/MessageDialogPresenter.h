// Shows message dialogs as dialogs of the object model, so every back end has them: the title, the
// text and a button per command; Enter presses the default command's button (it has the focus),
// Escape dismisses, Tab moves between the buttons.
#pragma once

#include "platform/ui/IMessageDialogPresenter.h"

namespace tarvolin::platform::ui::dialogs {

class MessageDialogPresenter final : public IMessageDialogPresenter {
 public:
  /// Called on the UI thread; completes there when the person answered.
  async::Task<MessageDialogAnswer> ShowAsync(const MessageDialog& dialog) override;
};

}  // namespace tarvolin::platform::ui::dialogs
