// Every markup file the build puts into the package is read, and every template in it built once, so
// a broken file fails here rather than at a person's first click. This suite links every layer's
// markup types, which is why it lives with the top layer's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/ui/Control.h"
#include "platform/ui/ControlTemplate.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/ItemsControl.h"
#include "platform/ui/Style.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/shell/DeriziVazovizControlsFactoryInitializer.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/providers/ToastProvider.h"

namespace tarvolin::platform::ui::markup {
namespace {

/// Builds each template found in `value` (a dictionary, a style or an element tree) once.
class TemplateVisitor {
 public:
  // Grows only after a template's content came back non-null, so a template that fails to build is
  // not counted. The test uses it at the end to prove that the walk reached templates at all.
  int built = 0;

  // any_cast matches the stored pointer type exactly, so a Style is never found under its base
  // class and each kind needs its own branch. Elements arrive as DependencyObject pointers and are
  // recognised by the dynamic cast in the last branch. A value of another type, such as a number
  // or a brush held under its own type, falls through without effect.
  void Visit(const std::any& value) {
    if (auto dictionary = std::any_cast<std::shared_ptr<ResourceDictionary>>(&value)) {
      VisitDictionary(**dictionary);
    } else if (auto style = std::any_cast<std::shared_ptr<Style>>(&value)) {
      // A control template in a setter is built for the style's target type, not for its own.
      // Other setter values go back through Visit, so an items panel or data template inside a
      // style is built as well.
      for (const auto& setter : (*style)->EffectiveSetters()) {
        if (auto templ = std::any_cast<std::shared_ptr<ControlTemplate>>(&setter.Value))
          BuildControlTemplate(**templ, (*style)->TargetType);
        else
          Visit(setter.Value);
      }
    } else if (auto templ = std::any_cast<std::shared_ptr<ControlTemplate>>(&value)) {
      BuildControlTemplate(**templ, (*templ)->TargetType);
    } else if (auto data = std::any_cast<std::shared_ptr<DataTemplate>>(&value)) {
      auto tree = (*data)->LoadContent();
      // A failed ASSERT leaves only this call of Visit, so the caller goes on with the next
      // resource and one run can report several broken templates.
      ASSERT_NE(tree, nullptr);
      ++built;
      VisitTree(tree);
    } else if (auto panel = std::any_cast<std::shared_ptr<ItemsPanelTemplate>>(&value)) {
      // The panel is only checked and counted; unlike a data template's tree, it is not walked
      // further.
      ASSERT_NE((*panel)->LoadContent(), nullptr);
      ++built;
    } else if (auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value)) {
      if (auto element = std::dynamic_pointer_cast<UIElement>(*object)) VisitTree(element);
    }
  }

 private:
  // Dictionaries can nest through Visit, and the traces stack with them, so a failure shows the
  // whole chain of keys that leads to the broken resource.
  void VisitDictionary(const ResourceDictionary& dictionary) {
    for (const auto& [key, item] : dictionary.Items()) {
      SCOPED_TRACE("resource " + key);
      Visit(item);
    }
  }

  // Content is loaded for a live control, so one is created from the target type's name first. An
  // empty name counts as "Control". A type that is unregistered, has no Create or does not make a
  // Control is replaced by a ContentControl, which therefore must be registered.
  void BuildControlTemplate(const ControlTemplate& templ, const std::string& targetType) {
    std::shared_ptr<Control> control;
    if (auto type = XamlTypeRegistry::Find(targetType.empty() ? "Control" : targetType); type && type->Create)
      control = std::dynamic_pointer_cast<Control>(
          std::any_cast<std::shared_ptr<DependencyObject>>(type->Create()));
    if (!control)
      control = std::dynamic_pointer_cast<Control>(std::any_cast<std::shared_ptr<DependencyObject>>(
          XamlTypeRegistry::Find("ContentControl")->Create()));
    auto tree = templ.LoadContent(*control);
    ASSERT_NE(tree, nullptr) << targetType;
    ++built;
    // The built tree may carry resources with templates of their own, so the walk goes on inside
    // it.
    VisitTree(tree);
  }

  // Looks into the resources of this element and of its visual descendants. The root must not be
  // null; callers check that before they come here.
  void VisitTree(const std::shared_ptr<UIElement>& root) {
    if (auto element = std::dynamic_pointer_cast<FrameworkElement>(root))
      VisitDictionary(element->Resources());
    for (std::size_t i = 0; i < root->VisualChildrenCount(); ++i) VisitTree(root->VisualChild(i));
  }
};

TEST(PackageMarkupTest, EveryMarkupFileOfThePackageLoadsAndEveryTemplateBuilds) {
  testing::UiTestScope ui;
  // The pages and the root control find the application's resources and services, as they do once
  // the application object exists.
  XamlResources::LoadApplicationResources();
  foundation::Factory::CommonFactory().Initialize(foundation::DeriziVazovizFactoryInitializer());
  foundation::Factory::CommonFactory().Initialize(
      tarvolin::ui::shell::DeriziVazovizControlsFactoryInitializer());
  using foundation::LifetimeMode;
  foundation::Factory::CommonFactory().Bind<workflow::IToastProvider, workflow::ToastProvider>(
      LifetimeMode::Singleton);
  foundation::Factory::CommonFactory().Bind<workflow::IFileExplorerProvider, workflow::FileExplorerProvider>(
      LifetimeMode::Singleton);
  foundation::Factory::CommonFactory().Bind<workflow::ITarvolinProvider, workflow::TarvolinProvider>(
      LifetimeMode::Singleton);
  auto package = storage::AppDataPaths::InstalledLocation();
  int files = 0;
  TemplateVisitor visitor;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xaml") continue;
    auto uri = "ms-appx:///" + std::filesystem::relative(entry.path(), package).generic_string();
    SCOPED_TRACE(uri);
    std::any loaded;
    try {
      // A class's markup is loaded by constructing the class, which reads it into itself.
      auto text = testing::ReadFile(entry.path());
      std::smatch match;
      const XamlType* type = nullptr;
      // The first x:Class value in the text names the type, and match[1] is the part between the
      // quotes. The match points into `text`, so that string has to stay a named variable.
      if (std::regex_search(text, match, std::regex("x:Class=\"([^\"]+)\"")))
        type = XamlTypeRegistry::Find(match[1].str());
      // A file without a class, or whose class is not registered or has no Create, is read
      // directly from its URI.
      loaded = type && type->Create ? type->Create() : XamlReader::LoadFile(uri);
    } catch (const std::exception& e) {
      // A file that throws is recorded as a failure and skipped, so the remaining files are still
      // tried. Visit stands outside the try, so an exception from building a template ends the
      // test instead.
      ADD_FAILURE() << e.what();
      continue;
    }
    ++files;
    visitor.Visit(loaded);
  }
  // Without these two checks an empty or wrong package folder would let the test pass with nothing
  // examined.
  EXPECT_GT(files, 0) << "no markup files under " << package;
  EXPECT_GT(visitor.built, 0);
}

}  // namespace
}  // namespace tarvolin::platform::ui::markup
