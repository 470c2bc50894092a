#include "platform/appmodel/ResourceContext.h"

#include "platform/appmodel/CultureInfo.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::platform::appmodel {

ResourceContext::ResourceContext() { languages_.push_back(CultureInfo::CurrentUICulture()->Name()); }

void ResourceContext::SetLanguages(std::vector<std::string> languages) {
  // The names become folder names of the package, so only real language tags pass.
  for (auto& language : languages) {
    auto normalized = NormalizeCultureName(language);
    if (!normalized) throw ArgumentException("Not a language: \"" + language + "\"", "languages");
    language = std::move(*normalized);
  }
  languages_ = std::move(languages);
}

}  // namespace tarvolin::platform::appmodel
