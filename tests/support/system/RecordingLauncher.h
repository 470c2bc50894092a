// For tests: while alive, is the installed launcher; records the folders and addresses it is asked
// to open and answers with SetResult's value (true by default).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Launcher.h"

namespace tarvolin::testing {

// Stands in for the launcher between construction and destruction, so nested instances must end in
// reverse order. The launcher holds the shared sink, where a call records its target and takes the
// current result under one mutex; the readers return copies taken under that same mutex.
class RecordingLauncher {
 public:
  RecordingLauncher() : sink_(std::make_shared<Sink>()), previous_(platform::system::Launcher::Current()) {
    platform::system::Launcher::SetLauncher(sink_);
  }
  ~RecordingLauncher() { platform::system::Launcher::SetLauncher(previous_); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  std::vector<std::filesystem::path> Folders() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->folders;
  }
  std::vector<std::string> Uris() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->uris;
  }
  void SetResult(bool result) {
    std::lock_guard lock(sink_->mutex);
    sink_->result = result;
  }

 private:
  struct Sink : platform::system::ILauncher {
    // The folder is recorded even when the answer is false, so a test can check a refused launch
    // too.
    platform::async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) override {
      std::lock_guard lock(mutex);
      folders.push_back(folder);
      return Answer(result);
    }
    platform::async::Task<bool> LaunchUriAsync(const std::string& uri) override {
      std::lock_guard lock(mutex);
      uris.push_back(uri);
      return Answer(result);
    }
    // The coroutine takes the result by value, so a later SetResult does not change an answer
    // already given. The locking callers are plain functions, which keeps the mutex from being
    // held across a suspension.
    static platform::async::Task<bool> Answer(bool value) { co_return value; }
    mutable std::mutex mutex;
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> uris;
    bool result = true;
  };
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<platform::system::ILauncher> previous_;
};

}  // namespace tarvolin::testing
