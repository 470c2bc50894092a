/*
 * Collects local paths from GDK's file list, giving an empty result for a null list.
 */
#include "platform/window/FileDrop.h"

#include <gdk/gdk.h>

namespace tarvolin::platform::window {

std::vector<std::string> PathsOf(const GdkFileList* files) {
  std::vector<std::string> paths;
  if (!files) return paths;
  GSList* list = gdk_file_list_get_files(const_cast<GdkFileList*>(files));
  for (GSList* item = list; item; item = item->next) {
    if (char* path = g_file_get_path(G_FILE(item->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  // Only the list's links belong to this function; the files stay owned by the GdkFileList.
  g_slist_free(list);
  return paths;
}

}  // namespace tarvolin::platform::window
