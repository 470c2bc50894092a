// Arguments of the engine bridge's progress notifications (unpacking and packing). Raised on the engine's
// thread; subscribers post to the user-interface thread themselves.
#pragma once

#include "platform/core/EventArgs.h"
#include "workflow/models/ArchiveProgressCustom.h"

namespace tarvolin::workflow {

class ArchiveProgressEventArgs : public platform::EventArgs {
 public:
  ArchiveProgressEventArgs() = default;
  explicit ArchiveProgressEventArgs(ArchiveProgressCustom progress) : ArchiveProgress(std::move(progress)) {}
  ArchiveProgressCustom ArchiveProgress;
};

using ArchiveProgressEventHandler = platform::EventHandler<ArchiveProgressEventArgs>;

}  // namespace tarvolin::workflow
