// The application's resources and the theme (XamlReader.h): the application-wide dictionary, the
// theme dictionary read once with its styles registered as the default styles of their types, and
// the palette (light or dark) its brushes take.
#include <mutex>

#include "platform/ui/Brush.h"
#include "platform/ui/Style.h"
#include "platform/ui/markup/XamlReader.h"  // declares XamlResources

namespace tarvolin::platform::ui::markup {

namespace {
struct Resources {
  std::mutex mutex;
  std::shared_ptr<ResourceDictionary> application = std::make_shared<ResourceDictionary>();
  std::shared_ptr<ResourceDictionary> theme;
  std::string requested = XamlResources::DefaultTheme;
  bool loaded = false;  // the theme is read (not only being read)
  unsigned paletteVersion = 0;
};
Resources& TheResources() {
  static Resources resources;
  return resources;
}
}  // namespace

std::shared_ptr<ResourceDictionary> XamlResources::Application() { return TheResources().application; }

void XamlResources::LoadApplicationResources(const std::string& uri) {
  auto loaded = XamlReader::LoadFile(uri);
  auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&loaded);
  if (!dictionary)
    throw InvalidOperationException("The application markup " + uri +
                                    " does not hold a resource dictionary.");
  auto& application = *Application();
  for (const auto& [key, value] : (*dictionary)->Items()) application.Insert(key, value);
  for (auto& merged : (*dictionary)->MergedDictionaries()) application.MergedDictionaries().push_back(merged);
}

std::shared_ptr<ResourceDictionary> XamlResources::Theme() {
  EnsureThemeLoaded();
  return TheResources().theme;
}

void XamlResources::EnsureThemeLoaded() {
  auto& resources = TheResources();
  {
    std::lock_guard lock(resources.mutex);
    if (resources.theme) return;
    resources.theme = std::make_shared<ResourceDictionary>();
  }
  std::shared_ptr<ResourceDictionary> theme;
  try {
    auto loaded = XamlReader::LoadFile("ms-appx:///Themes/Generic.xaml");
    auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&loaded);
    if (!dictionary) throw InvalidOperationException("The theme markup does not hold a resource dictionary.");
    theme = *dictionary;
  } catch (...) {
    // Not read (the package or its types are not there yet): a later call tries again.
    resources.theme = nullptr;
    throw;
  }
  resources.theme = theme;
  resources.loaded = true;
  SetRequestedTheme(resources.requested);
  for (const auto& [key, value] : theme->Items())
    if (auto style = std::any_cast<std::shared_ptr<Style>>(&value); style && key == (*style)->TargetType)
      Style::RegisterDefaultStyle(key, *style);
}

const std::any* XamlResources::Find(const std::string& key) {
  auto& resources = TheResources();
  if (auto value = resources.application->Find(key)) return value;
  if (!resources.theme) {
    // The theme's palette is looked up by pages before any control asked for its default style.
    try {
      EnsureThemeLoaded();
    } catch (const Exception&) {
      // A package without a theme: its markup names no theme resource.
    }
  }
  return resources.theme ? resources.theme->Find(key) : nullptr;
}

void XamlResources::SetRequestedTheme(const std::string& name) {
  auto& resources = TheResources();
  resources.requested = name;
  auto theme = LoadedTheme();
  if (!theme) return;  // applied when the theme is read
  ++resources.paletteVersion;
  auto palette = theme->ThemeDictionaries().find(name);
  if (palette == theme->ThemeDictionaries().end())
    palette = theme->ThemeDictionaries().find(DefaultTheme);
  if (palette == theme->ThemeDictionaries().end()) return;
  TheResources().requested = palette->first;
  for (const auto& [key, item] : palette->second->Items()) {
    auto source = std::any_cast<std::shared_ptr<DependencyObject>>(&item);
    auto from = source ? std::dynamic_pointer_cast<SolidColorBrush>(*source) : nullptr;
    auto live = theme->Items().find(key);
    if (!from || live == theme->Items().end()) continue;
    auto target = std::any_cast<std::shared_ptr<DependencyObject>>(&live->second);
    if (auto to = target ? std::dynamic_pointer_cast<SolidColorBrush>(*target) : nullptr) to->SetColor(from->Color());
  }
}

std::string XamlResources::RequestedTheme() { return TheResources().requested; }

std::shared_ptr<ResourceDictionary> XamlResources::LoadedTheme() {
  auto& resources = TheResources();
  return resources.loaded ? resources.theme : nullptr;
}

unsigned XamlResources::PaletteVersion() { return TheResources().paletteVersion; }

}  // namespace tarvolin::platform::ui::markup
