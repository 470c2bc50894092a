// The file-open and folder pickers on the desktop: the desktop's own chooser (GtkFileChooserNative,
// which is the portal's where the session has one), modal over the window, with the picker's type
// filter, multiple selection and its start folder. PathPickerPresenter turns the pickers' options
// into the request shown here (and remembers where each picker was left), as it does for the
// terminal's picker dialog. Hidden files stay hidden, as the chooser has them.
#pragma once

#include <string>
#include <vector>

#include "platform/storage/Pickers.h"

typedef struct _GtkWindow GtkWindow;

namespace tarvolin::platform::window {

class FilePickerPresenter final : public storage::IPathPickerPresenter {
 public:
  /// Choosers open over `parent` (not owned; it outlives the presenter).
  explicit FilePickerPresenter(GtkWindow* parent);

  /// Shows a chooser on the UI thread; completes there with the chosen paths (none when cancelled).
  async::Task<std::vector<std::string>> PickAsync(storage::PickerRequest request) override;

  /// The suffixes the chooser's filter offers for `filter` ("zip" for ".zip"); empty when every file
  /// is offered.
  static std::vector<std::string> FilterSuffixes(const std::vector<std::string>& filter);

 private:
  GtkWindow* parent_;
};

}  // namespace tarvolin::platform::window
