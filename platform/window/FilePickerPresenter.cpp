#include "platform/window/FilePickerPresenter.h"

#include <gtk/gtk.h>

#include <filesystem>

#include "platform/async/TaskCompletionSource.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/window/detail/Guarded.h"

namespace tarvolin::platform::window {

namespace {

std::string FolderOf(storage::PickerLocationId location) {
  auto special = [](GUserDirectory directory) -> std::string {
    const char* path = g_get_user_special_dir(directory);
    return path ? path : "";
  };
  switch (location) {
    case storage::PickerLocationId::DocumentsLibrary: return special(G_USER_DIRECTORY_DOCUMENTS);
    case storage::PickerLocationId::Desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case storage::PickerLocationId::Downloads: return special(G_USER_DIRECTORY_DOWNLOAD);
    case storage::PickerLocationId::MusicLibrary: return special(G_USER_DIRECTORY_MUSIC);
    case storage::PickerLocationId::PicturesLibrary: return special(G_USER_DIRECTORY_PICTURES);
    case storage::PickerLocationId::VideosLibrary: return special(G_USER_DIRECTORY_VIDEOS);
    case storage::PickerLocationId::ComputerFolder: return "/";
    default: return "";
  }
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

struct Choosing {
  GtkFileChooserNative* chooser;
  async::TaskCompletionSource<std::vector<std::string>> result;
};

}  // namespace

FilePickerPresenter::FilePickerPresenter(GtkWindow* parent) : parent_(parent) {}

std::vector<std::string> FilePickerPresenter::FilterPatterns(const storage::PickerOptions& options) {
  std::vector<std::string> patterns;
  for (const auto& type : options.FileTypeFilter) {
    if (type == "*") return {};
    if (type.empty()) continue;
    patterns.push_back("*" + (type.front() == '.' ? type : "." + type));
  }
  return patterns;
}

std::string FilePickerPresenter::StartFolder(const storage::PickerOptions& options) const {
  if (auto left = lastFolders_.find(options.SettingsIdentifier); left != lastFolders_.end() && IsFolder(left->second))
    return left->second;
  if (auto suggested = FolderOf(options.SuggestedStartLocation); IsFolder(suggested)) return suggested;
  return g_get_home_dir();
}

async::Task<std::vector<std::string>> FilePickerPresenter::ChooseAsync(const storage::PickerOptions& options,
                                                                       bool folder, bool multiple) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      folder ? "Choose a folder" : (multiple ? "Choose files" : "Choose a file"), parent_,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, folder ? "_Choose" : "_Open",
      "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple && !folder);
  if (GFile* start = g_file_new_for_path(StartFolder(options).c_str())) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start, nullptr);
    g_object_unref(start);
  }
  if (!folder) {
    auto patterns = FilterPatterns(options);
    if (!patterns.empty()) {
      std::string name;
      GtkFileFilter* filter = gtk_file_filter_new();
      for (const auto& pattern : patterns) {
        gtk_file_filter_add_suffix(filter, pattern.c_str() + 2);  // suffixes match in any case
        name += (name.empty() ? "" : ", ") + pattern.substr(1);
      }
      gtk_file_filter_set_name(filter, name.c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
      g_object_unref(filter);
    }
  }
  auto* choosing = new Choosing{chooser, {}};
  auto task = choosing->result.GetTask();
  std::string identifier = options.SettingsIdentifier;
  g_object_set_data_full(G_OBJECT(chooser), "tarvolin-identifier", g_strdup(identifier.c_str()), g_free);
  g_object_set_data(G_OBJECT(chooser), "tarvolin-presenter", this);
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* choosing = static_cast<Choosing*>(data);
                     std::vector<std::string> paths;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                       for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                         auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
                         if (char* path = g_file_get_path(file)) {
                           paths.emplace_back(path);
                           g_free(path);
                         }
                         g_object_unref(file);
                       }
                       g_object_unref(files);
                       auto* presenter =
                           static_cast<FilePickerPresenter*>(g_object_get_data(G_OBJECT(dialog), "tarvolin-presenter"));
                       const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), "tarvolin-identifier"));
                       if (GFile* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog))) {
                         if (char* path = g_file_get_path(current)) {
                           presenter->lastFolders_[id ? id : ""] = path;
                           g_free(path);
                         }
                         g_object_unref(current);
                       }
                     }
                     gtk_native_dialog_destroy(dialog);
                     g_object_unref(choosing->chooser);
                     choosing->result.TrySetResult(std::move(paths));
                     delete choosing;
                   }),
                   choosing);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return task;
}

async::Task<std::vector<std::shared_ptr<storage::StorageFile>>> FilePickerPresenter::PickFilesAsync(
    storage::PickerOptions options, bool multiple) {
  auto choosing = ChooseAsync(options, false, multiple);
  auto paths = co_await choosing;
  std::vector<std::shared_ptr<storage::StorageFile>> files;
  for (auto& path : paths) {
    auto lookup = storage::StorageFile::GetFileFromPathAsync(path);
    files.push_back(co_await lookup);
  }
  co_return files;
}

async::Task<std::shared_ptr<storage::StorageFolder>> FilePickerPresenter::PickFolderAsync(
    storage::PickerOptions options) {
  auto choosing = ChooseAsync(options, true, false);
  auto paths = co_await choosing;
  if (paths.empty()) co_return nullptr;
  auto lookup = storage::StorageFolder::GetFolderFromPathAsync(paths.front());
  co_return co_await lookup;
}

}  // namespace tarvolin::platform::window
