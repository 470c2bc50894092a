// The behavior of one recent-operation tile: a tap first checks that the operation's file can still be
// reached through its future-access token. A file that is gone is marked so in the recent list and the
// entry is handed to DeleteCommand; otherwise the flyout attached to the tile opens.
#pragma once

#include <memory>

#include "platform/async/Task.h"
#include "platform/core/ICommand.h"
#include "platform/ui/Grid.h"
#include "ui/behaviors/Behavior.h"

namespace tarvolin::ui {

class RecentAttachedFlyoutBehavior : public TypedBehavior<platform::ui::Grid> {
 public:
  static const platform::ui::DependencyProperty* DeleteCommandProperty();

  ~RecentAttachedFlyoutBehavior() override;
  std::shared_ptr<platform::ICommand> DeleteCommand() const;
  void SetDeleteCommand(std::shared_ptr<platform::ICommand> value);

  /// Handles one tap on the tile; runs on the UI thread and completes once the flyout opened, the
  /// entry was handed on, or nothing was to be done (the tile's data context is not an operation).
  platform::async::Task<> OnGridTappedAsync();

 protected:
  void OnAttached() override;
  void OnDetaching() override;

 private:
  platform::EventToken token_ = 0;
};

}  // namespace tarvolin::ui
