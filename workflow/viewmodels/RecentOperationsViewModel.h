// Behind the tiles of the recent-operations list: copies an operation's path to the clipboard and
// shares its archive file. A file the access list cannot hand back any more is marked deleted in the
// stored list, and nothing is shared.
#pragma once

#include <memory>

#include "platform/async/Task.h"
#include "workflow/models/Operation.h"
#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class RecentOperationsViewModel : public ViewModel {
 public:
  RecentOperationsViewModel();

  /// Parameter: the Operation.
  std::shared_ptr<platform::ICommand> CopyOperationCommand() const { return copyOperationCommand_; }
  std::shared_ptr<platform::ICommand> ShareOperationFileCommand() const { return shareOperationFileCommand_; }
  /// Set by the copy command, which announces it; this setter announces nothing.
  bool IsCopiedToClip() const { return isCopiedToClip_; }
  void SetIsCopiedToClip(bool value) { isCopiedToClip_ = value; }

  void CopyOperationExecute(const std::shared_ptr<Operation>& operation);
  platform::async::Task<> ShareOperationFileExecute(std::shared_ptr<Operation> operation);

 private:
  std::shared_ptr<platform::ICommand> copyOperationCommand_;
  std::shared_ptr<platform::ICommand> shareOperationFileCommand_;
  bool isCopiedToClip_ = false;
};

}  // namespace tarvolin::workflow
