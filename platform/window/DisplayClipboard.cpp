/*
 * Builds one GDK content provider for each kind of content the package holds and gives the
 * display's clipboard a single provider covering them.
 */
#include "platform/window/DisplayClipboard.h"

#include <gdk/gdk.h>

#include <vector>

namespace tarvolin::platform::window {

DisplayClipboard::DisplayClipboard(GdkDisplay* display) : display_(display) {}

void DisplayClipboard::SetContent(const system::DataPackage& content) {
  std::vector<GdkContentProvider*> providers;
  if (!content.StorageItems().empty()) {
    GSList* files = nullptr;
    for (const auto& item : content.StorageItems())
      files = g_slist_prepend(files, g_file_new_for_path(item.c_str()));
    // Prepending built the list backwards; this restores the package's order.
    files = g_slist_reverse(files);
    providers.push_back(gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, files));
    // The provider holds its own copy of the boxed list, so this one is released with its file
    // references.
    g_slist_free_full(files, g_object_unref);
  }
  if (content.HasText())
    providers.push_back(gdk_content_provider_new_typed(G_TYPE_STRING, content.GetText().c_str()));
  if (providers.empty()) return;
  // The union takes over the references in the vector, so either way one reference is left to
  // release below.
  GdkContentProvider* provider = providers.size() == 1
                                     ? providers[0]
                                     : gdk_content_provider_new_union(providers.data(), providers.size());
  gdk_clipboard_set_content(gdk_display_get_clipboard(display_), provider);
  g_object_unref(provider);
}

}  // namespace tarvolin::platform::window
