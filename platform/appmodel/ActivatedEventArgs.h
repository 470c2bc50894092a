// How the application was started or reached again: by a launch (with the launch arguments a toast
// or a shortcut carries) or by opening files and folders with it. The presenter builds these from the
// command line and from later activations and hands them to Application::Activate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/storage/IStorageItem.h"

namespace tarvolin::platform::appmodel {

enum class ActivationKind { Launch = 0, Search = 1, ShareTarget = 2, File = 3, Protocol = 4 };

enum class ApplicationExecutionState {
  NotRunning = 0,
  Running = 1,
  Suspended = 2,
  Terminated = 3,
  ClosedByUser = 4
};

class IActivatedEventArgs {
 public:
  virtual ~IActivatedEventArgs() = default;
  virtual ActivationKind Kind() const = 0;
  virtual ApplicationExecutionState PreviousExecutionState() const = 0;
};

/// Any activation that is neither a launch nor a file activation.
class ActivatedEventArgs : public IActivatedEventArgs {
 public:
  explicit ActivatedEventArgs(ActivationKind kind,
                              ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
      : kind_(kind), previous_(previous) {}
  ActivationKind Kind() const override { return kind_; }
  ApplicationExecutionState PreviousExecutionState() const override { return previous_; }

 private:
  ActivationKind kind_;
  ApplicationExecutionState previous_;
};

class LaunchActivatedEventArgs : public IActivatedEventArgs {
 public:
  explicit LaunchActivatedEventArgs(
      std::string arguments = {}, ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
      : arguments_(std::move(arguments)), previous_(previous) {}
  ActivationKind Kind() const override { return ActivationKind::Launch; }
  ApplicationExecutionState PreviousExecutionState() const override { return previous_; }
  /// The launch arguments ("" when none), e.g. "folderToken=..." from a toast.
  const std::string& Arguments() const { return arguments_; }
  std::string TileId() const { return "App"; }

 private:
  std::string arguments_;
  ApplicationExecutionState previous_;
};

class FileActivatedEventArgs : public IActivatedEventArgs {
 public:
  explicit FileActivatedEventArgs(std::vector<std::shared_ptr<storage::IStorageItem>> files,
                                  ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
      : files_(std::move(files)), previous_(previous) {}
  ActivationKind Kind() const override { return ActivationKind::File; }
  ApplicationExecutionState PreviousExecutionState() const override { return previous_; }
  /// The opened files and folders, in the order given.
  const std::vector<std::shared_ptr<storage::IStorageItem>>& Files() const { return files_; }
  std::string Verb() const { return "open"; }

 private:
  std::vector<std::shared_ptr<storage::IStorageItem>> files_;
  ApplicationExecutionState previous_;
};

}  // namespace tarvolin::platform::appmodel
