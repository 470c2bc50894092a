// What a drop from the file manager brings to the window: GTK hands over a file list, the input layer
// takes local paths (and turns them into storage items for DragOver and Drop).
#pragma once

#include <string>
#include <vector>

typedef struct _GdkFileList GdkFileList;

namespace tarvolin::platform::window {

/// The local paths of `files` in their order; files without a local path (a network location the
/// desktop could not map) are left out.
std::vector<std::string> PathsOf(const GdkFileList* files);

}  // namespace tarvolin::platform::window
