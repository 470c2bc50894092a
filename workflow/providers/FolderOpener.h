// Opens a folder in the desktop's file manager. Where nothing can open it (no opener installed, no
// desktop to open it on), a toast says so and shows the folder's path, so the person can go there
// another way: an open action never fails without a word.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "workflow/providers/IToastProvider.h"

namespace tarvolin::workflow {

/// True when the folder was handed to the file manager. UI thread.
platform::async::Task<bool> OpenFolderOrSayAsync(std::string path, std::shared_ptr<IToastProvider> toasts);

}  // namespace tarvolin::workflow
