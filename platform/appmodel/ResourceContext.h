// The settings a string lookup is made under: the list of languages to try, most wanted first. A new
// context starts with the current user-interface language.
#pragma once

#include <string>
#include <vector>

namespace tarvolin::platform::appmodel {

class ResourceContext {
 public:
  ResourceContext();

  const std::vector<std::string>& Languages() const { return languages_; }
  /// Replaces the language list; each entry must be a culture name (ArgumentException otherwise).
  void SetLanguages(std::vector<std::string> languages);

 private:
  std::vector<std::string> languages_;
};

}  // namespace tarvolin::platform::appmodel
