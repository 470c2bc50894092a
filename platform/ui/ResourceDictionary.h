// Named values (styles, templates, brushes, storyboards) kept by an element or the application and
// looked up by key. A dictionary may merge others: a key it lacks is looked up in them, the last merged
// first. It may also hold theme dictionaries ("Light", "Dark"): the palettes the theme chooses from.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin::platform::ui {

class ResourceDictionary {
 public:
  void Insert(const std::string& key, std::any value) { items_[key] = std::move(value); }
  bool HasKey(const std::string& key) const { return Find(key) != nullptr; }
  /// The value of `key`, empty when absent.
  std::any Lookup(const std::string& key) const {
    auto found = Find(key);
    return found ? *found : std::any();
  }
  /// The value of `key` here or in a merged dictionary, or null.
  const std::any* Find(const std::string& key) const {
    auto found = items_.find(key);
    if (found != items_.end()) return &found->second;
    for (auto merged = merged_.rbegin(); merged != merged_.rend(); ++merged)
      if (*merged)
        if (auto value = (*merged)->Find(key)) return value;
    return nullptr;
  }
  template <typename T>
  std::shared_ptr<T> LookupAs(const std::string& key) const {
    auto value = Lookup(key);
    if (auto p = std::any_cast<std::shared_ptr<T>>(&value)) return *p;
    return nullptr;
  }
  bool Remove(const std::string& key) { return items_.erase(key) != 0; }
  std::size_t Size() const { return items_.size(); }
  /// This dictionary's own entries (merged dictionaries excluded).
  const std::map<std::string, std::any>& Items() const { return items_; }
  std::vector<std::shared_ptr<ResourceDictionary>>& MergedDictionaries() { return merged_; }
  /// The palettes by theme name; looked up through the dictionary only as the theme applies them.
  std::map<std::string, std::shared_ptr<ResourceDictionary>>& ThemeDictionaries() { return themes_; }

 private:
  std::map<std::string, std::any> items_;
  std::vector<std::shared_ptr<ResourceDictionary>> merged_;
  std::map<std::string, std::shared_ptr<ResourceDictionary>> themes_;
};

}  // namespace tarvolin::platform::ui
