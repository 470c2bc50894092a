// The file-open and folder pickers as a dialog of the object model: a path box (type a folder and
// Enter to go there, or a file to pick it), the folder's entries (folders first, hidden entries left
// out, files by the type filter), and Open (or Select Folder) and Cancel. In the list, Up and Down move,
// Enter or Right opens a folder, Left or Back goes up, Space chooses an entry (several when multiple
// files may be picked); a tap on a folder opens it.
#pragma once

#include "platform/storage/Pickers.h"

namespace tarvolin::platform::ui::dialogs {

class PickerDialog final : public storage::IPathPickerPresenter {
 public:
  /// Called on the UI thread; completes there.
  async::Task<std::vector<std::string>> PickAsync(storage::PickerRequest request) override;
};

}  // namespace tarvolin::platform::ui::dialogs
