// For tests: the user of the file and folder pickers. Each pick is recorded with the options it was
// shown with and answered from the script (files or a folder by path, a cancel, or a failure); a pick
// without a scripted answer waits until the test releases it.
#pragma once

#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/async/TaskCompletionSource.h"
#include "platform/storage/IPickerPresenter.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::testing {

class ScriptedPickerPresenter final : public platform::storage::IPickerPresenter {
 public:
  struct Pick {
    platform::storage::PickerOptions Options;
    bool Folder = false;
    bool Multiple = false;
  };

  static std::shared_ptr<ScriptedPickerPresenter> Install() {
    auto presenter = std::make_shared<ScriptedPickerPresenter>();
    platform::storage::PickerPresenter::Set(presenter);
    return presenter;
  }
  ~ScriptedPickerPresenter() override = default;

  platform::async::Task<std::vector<std::shared_ptr<platform::storage::StorageFile>>> PickFilesAsync(
      platform::storage::PickerOptions options, bool multiple) override {
    picks_.push_back({std::move(options), false, multiple});
    auto waiting = Next();
    auto answer = co_await waiting;
    if (answer.failure) std::rethrow_exception(answer.failure);
    std::vector<std::shared_ptr<platform::storage::StorageFile>> files;
    for (const auto& path : answer.paths) {
      auto getting = platform::storage::StorageFile::GetFileFromPathAsync(path.string());
      files.push_back(co_await getting);
    }
    co_return files;
  }

  platform::async::Task<std::shared_ptr<platform::storage::StorageFolder>> PickFolderAsync(
      platform::storage::PickerOptions options) override {
    picks_.push_back({std::move(options), true, false});
    auto waiting = Next();
    auto answer = co_await waiting;
    if (answer.failure) std::rethrow_exception(answer.failure);
    if (answer.paths.empty()) co_return nullptr;
    auto getting = platform::storage::StorageFolder::GetFolderFromPathAsync(answer.paths.front().string());
    co_return co_await getting;
  }

  /// The next pick chooses these items (none: the user cancels).
  void Answer(std::vector<std::filesystem::path> paths) { answers_.push_back({std::move(paths), nullptr}); }
  void Fail(std::exception_ptr failure) { answers_.push_back({{}, std::move(failure)}); }
  /// Answers the oldest pick still waiting with these items (none: a cancel).
  void Release(std::vector<std::filesystem::path> paths) {
    auto source = waiting_.front();
    waiting_.pop_front();
    source.TrySetResult(Scripted{std::move(paths), nullptr});
  }
  std::size_t WaitingCount() const { return waiting_.size(); }
  const std::vector<Pick>& Picks() const { return picks_; }

 private:
  struct Scripted {
    std::vector<std::filesystem::path> paths;
    std::exception_ptr failure;
  };
  platform::async::Task<Scripted> Next() {
    platform::async::TaskCompletionSource<Scripted> source;
    if (answers_.empty()) {
      waiting_.push_back(source);
    } else {
      source.TrySetResult(answers_.front());
      answers_.pop_front();
    }
    return source.GetTask();
  }

  std::vector<Pick> picks_;
  std::deque<Scripted> answers_;
  std::deque<platform::async::TaskCompletionSource<Scripted>> waiting_;
};

}  // namespace tarvolin::testing
