// Named values (styles, templates, brushes, storyboards) kept by an element or the application and
// looked up by key.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

namespace tarvolin::platform::ui {

class ResourceDictionary {
 public:
  void Insert(const std::string& key, std::any value) { items_[key] = std::move(value); }
  bool HasKey(const std::string& key) const { return items_.count(key) != 0; }
  /// The value of `key`, empty when absent.
  std::any Lookup(const std::string& key) const {
    auto found = items_.find(key);
    return found == items_.end() ? std::any() : found->second;
  }
  template <typename T>
  std::shared_ptr<T> LookupAs(const std::string& key) const {
    auto value = Lookup(key);
    if (auto p = std::any_cast<std::shared_ptr<T>>(&value)) return *p;
    return nullptr;
  }
  bool Remove(const std::string& key) { return items_.erase(key) != 0; }
  std::size_t Size() const { return items_.size(); }
  const std::map<std::string, std::any>& Items() const { return items_; }

 private:
  std::map<std::string, std::any> items_;
};

}  // namespace tarvolin::platform::ui
