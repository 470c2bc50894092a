// Takes files and folders dropped on the packing list: folders go to the top of the list, files to
// its end, each also into the archive settings' items; items already listed (same path) are counted
// and reported by one toast. Nothing is touched unless both the list and the settings are set.
#pragma once

#include <memory>

#include "platform/async/Task.h"
#include "platform/ui/DragEventArgs.h"
#include "platform/ui/ObservableCollection.h"
#include "ui/behaviors/Behavior.h"
#include "workflow/models/CreateArchiveSettings.h"
#include "workflow/models/IFile.h"
#include "workflow/providers/IToastProvider.h"

namespace tarvolin::ui {

using PackObjectList = platform::ui::ObservableCollection<std::shared_ptr<workflow::IFile>>;

class DropItemsBehavior : public TypedBehavior<platform::ui::FrameworkElement> {
 public:
  static const platform::ui::DependencyProperty* PackObjectsProperty();
  static const platform::ui::DependencyProperty* ArchiveSttingsProperty();

  DropItemsBehavior();
  ~DropItemsBehavior() override;
  std::shared_ptr<PackObjectList> PackObjects() const;
  void SetPackObjects(std::shared_ptr<PackObjectList> value);
  std::shared_ptr<workflow::CreateArchiveSettings> ArchiveSttings() const;
  void SetArchiveSttings(std::shared_ptr<workflow::CreateArchiveSettings> value);

  /// Handles one drop; completes when every dropped item was looked at. Runs on the UI thread.
  platform::async::Task<> OnDropAsync(std::shared_ptr<platform::ui::DataPackageView> data);

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  std::shared_ptr<workflow::IToastProvider> toastProvider_;
  platform::EventToken dragOverToken_ = 0, dropToken_ = 0;
};

}  // namespace tarvolin::ui
