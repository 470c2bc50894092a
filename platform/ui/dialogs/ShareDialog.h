// Where shares go on Linux, which has no share panel: a dialog offering what a person would do with
// the shared archive or text — copy it to the clipboard (the file itself where the clipboard takes
// files, its path, or the text), send it by e-mail with xdg-email where that program exists, or show
// the file in the file manager. A toast confirms each copy and says when no folder could be opened. A
// refused share shows its reason.
#pragma once

#include <memory>

#include "platform/system/IShareTarget.h"

namespace tarvolin::platform::ui::dialogs {

class DialogFrame;

class ShareDialog final : public system::IShareTarget {
 public:
  ShareDialog();
  ~ShareDialog() override;
  /// Called on the UI thread.
  void Share(const system::DataRequest& request) override;
  bool IsOpen() const;

 private:
  std::unique_ptr<DialogFrame> frame_;
};

}  // namespace tarvolin::platform::ui::dialogs
