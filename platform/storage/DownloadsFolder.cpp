/*
 * Finds the user's download directory, makes the application's own folder in it and creates new
 * items there. Both creating calls first await ApplicationFolderAsync, which works out the path
 * and makes the directories, and then pass the request to the StorageFolder it yields. Nothing is
 * cached here, so each call looks the directory up again and remakes a folder deleted in between.
 */
#include "platform/storage/DownloadsFolder.h"

#include <cstdlib>
#include <system_error>

#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/storage/detail/UserDirs.h"
#include "platform/system/ProcessRunner.h"

namespace tarvolin::platform::storage {

namespace {

// Keeps an existing item from being replaced: whatever is not FailIfExists has become
// GenerateUniqueName before StorageFolder sees it.
CreationCollisionOption AllowedOption(CreationCollisionOption option) {
  return option == CreationCollisionOption::FailIfExists ? option : CreationCollisionOption::GenerateUniqueName;
}

}  // namespace

std::filesystem::path DownloadsFolder::UserDownloadsPath() {
  auto home = detail::HomeFolder();
  auto tool = system::FindProgram("xdg-user-dir");
  if (!tool.empty()) {
    try {
      auto run = system::RunProcessForOutputAsync({tool, "DOWNLOAD"});
      auto result = run.Get();
      auto text = result.Output;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // Empty output gives an empty path, which is not absolute and so falls through to the
      // default. Normalizing keeps a trailing slash, so "/home/ann/" and "/home/ann" stay
      // different paths and the test below needs both forms of home.
      std::filesystem::path named(text);
      // The tool answers with the home folder when no download directory is configured.
      if (result.ExitCode == 0 && named.is_absolute() &&
          named.lexically_normal() != home.lexically_normal() &&
          named.lexically_normal() != (home / "").lexically_normal())
        return named;
    } catch (const std::exception&) {
      // A tool that cannot run leaves the usual place.
    }
  }
  // Reached when the tool is missing, throws, exits with a non-zero code, or prints a relative
  // path or home itself.
  return home / "Downloads";
}

async::Task<std::shared_ptr<StorageFolder>> DownloadsFolder::ApplicationFolderAsync() {
  // An existing folder is no error to create_directories, so only the error code decides; the
  // IOException then surfaces at the co_await below.
  auto creating = async::Run([] {
    auto folder = UserDownloadsPath() / appmodel::Package::Current()->DisplayName();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw IOException("The downloads folder " + folder.string() + " cannot be created: " + error.message());
    return folder;
  });
  auto path = co_await creating.ConfigureAwait(false);
  auto getting = StorageFolder::GetFolderFromPathAsync(path.string());
  co_return co_await getting.ConfigureAwait(false);
}

async::Task<std::shared_ptr<StorageFile>> DownloadsFolder::CreateFileAsync(std::string desiredName,
                                                                          CreationCollisionOption option) {
  auto getting = ApplicationFolderAsync();
  auto folder = co_await getting.ConfigureAwait(false);
  auto creating = folder->CreateFileAsync(std::move(desiredName), AllowedOption(option));
  co_return co_await creating.ConfigureAwait(false);
}

async::Task<std::shared_ptr<StorageFolder>> DownloadsFolder::CreateFolderAsync(std::string desiredName,
                                                                              CreationCollisionOption option) {
  auto getting = ApplicationFolderAsync();
  auto folder = co_await getting.ConfigureAwait(false);
  auto creating = folder->CreateFolderAsync(std::move(desiredName), AllowedOption(option));
  co_return co_await creating.ConfigureAwait(false);
}

}  // namespace tarvolin::platform::storage
