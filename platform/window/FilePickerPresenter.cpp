/*
 * Shows a native GTK chooser for a picker request and reports the answer through a task. PickAsync
 * sets up the dialog, connects the response handler and returns while the chooser is still open.
 * The handler later reads the chosen paths, tears the dialog down and completes the task. The
 * chooser and the completion source both live on the heap until that response, which releases
 * them.
 */
#include "platform/window/FilePickerPresenter.h"

#include <gtk/gtk.h>

#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::platform::window {

namespace {

// Each item from the model arrives with its own reference, released once its path is copied. A
// file without a local path is skipped, so an accepted choice can still give fewer paths than
// files, or none.
std::vector<std::string> ChosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GListModel* files = gtk_file_chooser_get_files(chooser);
  for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
    auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
    if (char* path = g_file_get_path(file)) {
      paths.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  return paths;
}

}  // namespace

FilePickerPresenter::FilePickerPresenter(GtkWindow* parent) : parent_(parent) {}

std::vector<std::string> FilePickerPresenter::FilterSuffixes(const std::vector<std::string>& filter) {
  std::vector<std::string> suffixes;
  for (const auto& type : filter) {
    // A "*" anywhere in the filter discards the suffixes gathered so far: {".zip", "*"} gives an
    // empty list, and PickAsync then adds no filter.
    if (type == "*") return {};
    // Just one leading dot is dropped: ".tar.gz" becomes "tar.gz", "zip" stays as it is, and "."
    // becomes empty and is skipped.
    auto suffix = type.empty() || type.front() != '.' ? type : type.substr(1);
    if (!suffix.empty()) suffixes.push_back(suffix);
  }
  return suffixes;
}

async::Task<std::vector<std::string>> FilePickerPresenter::PickAsync(storage::PickerRequest request) {
  bool folder = request.PickFolder;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      folder ? "Choose a folder" : (request.Multiple ? "Choose files" : "Choose a file"), parent_,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, folder ? "_Choose" : "_Open",
      "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.Multiple && !folder);
  if (!request.StartFolder.empty()) {
    GFile* start = g_file_new_for_path(request.StartFolder.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start, nullptr);
    g_object_unref(start);
  }
  if (auto suffixes = FilterSuffixes(request.FileTypeFilter); !folder && !suffixes.empty()) {
    std::string name;
    GtkFileFilter* filter = gtk_file_filter_new();
    for (const auto& suffix : suffixes) {
      gtk_file_filter_add_suffix(filter, suffix.c_str());  // suffixes match in any case
      // The suffixes double as the filter's visible name: "zip" and "7z" give "*.zip, *.7z".
      name += (name.empty() ? "*." : ", *.") + suffix;
    }
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
  }
  // Allocated on the heap because the response comes after this method has returned; the handler
  // deletes it.
  auto* result = new async::TaskCompletionSource<std::vector<std::string>>();
  auto task = result->GetTask();
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* result = static_cast<async::TaskCompletionSource<std::vector<std::string>>*>(data);
                     std::vector<std::string> paths;
                     // Any response but accept leaves the paths empty. They are read here, before
                     // the dialog is destroyed.
                     if (response == GTK_RESPONSE_ACCEPT) paths = ChosenPaths(GTK_FILE_CHOOSER(dialog));
                     GtkWindow* parent = gtk_native_dialog_get_transient_for(dialog);
                     gtk_native_dialog_destroy(dialog);
                     // The keyboard goes back to the window; a session without a window manager
                     // would leave it nowhere.
                     if (parent) gtk_window_present(parent);
                     // The chooser was created with one reference, which ends with its answer.
                     g_object_unref(dialog);
                     result->TrySetResult(std::move(paths));
                     delete result;
                   }),
                   result);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return task;
}

}  // namespace tarvolin::platform::window
