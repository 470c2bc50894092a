// The data the application hands to the clipboard or to a share: a title, a text and storage items
// (files and folders by path). Any part may be absent; a share target takes what is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin::platform::system {

class DataPackage {
 public:
  /// Descriptive properties of the package; the share presenter shows the title.
  struct PropertySet {
    std::string Title;
    std::string Description;
  };

  PropertySet& Properties() { return properties_; }
  const PropertySet& Properties() const { return properties_; }

  void SetText(std::string text) { text_ = std::move(text); }
  bool HasText() const { return text_.has_value(); }
  /// The text, or "" when none was set.
  std::string GetText() const { return text_.value_or(std::string{}); }

  void SetStorageItems(std::vector<std::filesystem::path> items) { storageItems_ = std::move(items); }
  const std::vector<std::filesystem::path>& StorageItems() const { return storageItems_; }

 private:
  PropertySet properties_;
  std::optional<std::string> text_;
  std::vector<std::filesystem::path> storageItems_;
};

}  // namespace tarvolin::platform::system
