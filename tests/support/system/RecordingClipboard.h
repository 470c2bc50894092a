// For tests: while alive, records every content put on the clipboard; SetRefusing(true) makes it
// refuse new content the way a clipboard does while the window has no focus.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/system/Clipboard.h"

namespace tarvolin::testing {

class RecordingClipboard {
 public:
  RecordingClipboard() : sink_(std::make_shared<Sink>()) {
    platform::system::Clipboard::Clear();
    platform::system::Clipboard::AddClipboard(sink_);
  }
  ~RecordingClipboard() {
    platform::system::Clipboard::RemoveClipboard(sink_);
    platform::system::Clipboard::Clear();
  }
  RecordingClipboard(const RecordingClipboard&) = delete;
  RecordingClipboard& operator=(const RecordingClipboard&) = delete;

  std::vector<platform::system::DataPackage> Contents() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->contents;
  }
  void SetRefusing(bool refusing) {
    std::lock_guard lock(sink_->mutex);
    sink_->refusing = refusing;
  }

 private:
  struct Sink : platform::system::IClipboard {
    void SetContent(const platform::system::DataPackage& content) override {
      std::lock_guard lock(mutex);
      if (refusing) throw platform::UnauthorizedAccessException("The clipboard is not available now.");
      contents.push_back(content);
    }
    mutable std::mutex mutex;
    std::vector<platform::system::DataPackage> contents;
    bool refusing = false;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace tarvolin::testing
