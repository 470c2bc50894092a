/*
 * Puts packages on a real GDK clipboard and reads them back as a paste would. The fixture starts a
 * test X server and opens its display. Text is read through the asynchronous clipboard call, which
 * needs the default main context to be iterated, while files are taken directly from the content
 * provider that this process placed there.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window/DisplayClipboard.h"
#include "tests/platform/window/WindowTestSupport.h"

using tarvolin::platform::system::DataPackage;
using tarvolin::platform::window::DisplayClipboard;

namespace {

class DisplayClipboardTests : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvolin::testing::TestXServer();
    // GTK opens the default display here, so the X server has to be running first.
    gtk_init();
    display_ = gdk_display_get_default();
    ASSERT_NE(display_, nullptr);
  }

  // What a paste of text finds on the clipboard now.
  std::optional<std::string> PastedText() {
    std::optional<std::string> text;
    bool done = false;
    struct Read {
      std::optional<std::string>* text;
      bool* done;
    } read{&text, &done};
    // The callback writes through pointers to locals, so the function must not return before done
    // is set; the loop below holds it until then.
    gdk_clipboard_read_text_async(
        gdk_display_get_clipboard(display_), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Read*>(data);
          // With no text to read the result is null and the optional stays empty. done is set in
          // either case, so the loop ends.
          if (char* value = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr)) {
            *r->text = value;
            g_free(value);
          }
          *r->done = true;
        },
        &read);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    return text;
  }

  // The files a file manager's paste finds on the clipboard now.
  std::vector<std::string> PastedFiles() {
    std::vector<std::string> paths;
    // The content is null when the clipboard is empty or belongs to another process, and the list
    // then comes back empty. The pointer is borrowed and not released here.
    GdkContentProvider* content = gdk_clipboard_get_content(gdk_display_get_clipboard(display_));
    if (!content) return paths;
    GValue files = G_VALUE_INIT;
    // The value's type tells the provider which form is wanted; a provider that cannot give a file
    // list returns false.
    g_value_init(&files, GDK_TYPE_FILE_LIST);
    if (gdk_content_provider_get_value(content, &files, nullptr)) {
      for (GSList* item = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(&files))); item;
           item = item->next) {
        char* path = g_file_get_path(G_FILE(item->data));
        // A file without a local path gives null, which is kept as an empty string so that the
        // count still matches.
        paths.emplace_back(path ? path : "");
        g_free(path);
      }
    }
    g_value_unset(&files);
    return paths;
  }

  GdkDisplay* display_ = nullptr;
};

}  // namespace

TEST_F(DisplayClipboardTests, TextAndFilesGoToTheDisplaysClipboard) {
  DisplayClipboard clipboard(display_);
  DataPackage text;
  text.SetText("/home/someone/Прага/out");
  clipboard.SetContent(text);
  EXPECT_EQ(PastedText(), "/home/someone/Прага/out");

  // One package carries both forms: a file manager gets the two paths, a text field gets a.zip.
  DataPackage files;
  files.SetStorageItems({"/tmp/a.zip", "/tmp/folder"});
  files.SetText("a.zip");
  clipboard.SetContent(files);
  EXPECT_EQ(PastedFiles(), (std::vector<std::string>{"/tmp/a.zip", "/tmp/folder"}));
  EXPECT_EQ(PastedText(), "a.zip");

  DataPackage nothing;
  clipboard.SetContent(nothing);
  EXPECT_EQ(PastedFiles(), (std::vector<std::string>{"/tmp/a.zip", "/tmp/folder"}))
      << "an empty package keeps what was there";
}
