// What a drag or a paste brings: storage items (files and folders), text, or both. The presenter builds
// one from the paths pasted into the terminal or dropped on it and hands it to Window::DispatchDrop;
// drop targets read it through DragEventArgs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/IStorageItem.h"

namespace tarvolin::platform::ui {

/// The operations a drop may perform (flags; the platform's numbering).
enum class DataPackageOperation { None = 0, Copy = 1, Move = 2, Link = 4 };

struct StandardDataFormats {
  static std::string StorageItems() { return "StorageItems"; }
  static std::string Text() { return "Text"; }
};

class DataPackageView {
 public:
  using Items = std::vector<std::shared_ptr<storage::IStorageItem>>;

  void SetStorageItems(Items items) { items_ = std::move(items); }
  void SetText(std::string text) { text_ = std::move(text); }

  bool Contains(const std::string& format) const {
    if (format == StandardDataFormats::StorageItems()) return items_.has_value();
    if (format == StandardDataFormats::Text()) return text_.has_value();
    return false;
  }
  std::vector<std::string> AvailableFormats() const {
    std::vector<std::string> formats;
    if (items_) formats.push_back(StandardDataFormats::StorageItems());
    if (text_) formats.push_back(StandardDataFormats::Text());
    return formats;
  }
  /// The items; fails with InvalidOperationException when the view carries none.
  async::Task<Items> GetStorageItemsAsync() const {
    async::TaskCompletionSource<Items> result;
    if (items_) result.TrySetResult(*items_);
    else result.TrySetException(std::make_exception_ptr(InvalidOperationException("The data carries no storage items.")));
    return result.GetTask();
  }
  /// The text; fails with InvalidOperationException when the view carries none.
  async::Task<std::string> GetTextAsync() const {
    async::TaskCompletionSource<std::string> result;
    if (text_) result.TrySetResult(*text_);
    else result.TrySetException(std::make_exception_ptr(InvalidOperationException("The data carries no text.")));
    return result.GetTask();
  }

 private:
  std::optional<Items> items_;
  std::optional<std::string> text_;
};

}  // namespace tarvolin::platform::ui
