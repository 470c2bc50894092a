// Reads markup into object trees of the object model. Elements name registered types
// (XamlTypeRegistry); attributes and property elements set members, from text or through the
// extensions {Binding}, {StaticResource}, {ThemeResource}, {TemplateBinding} and {x:Null}; resources,
// styles, templates and visual states are read as the object model knows them. Event handler
// attributes and compiled bindings are not read: code subscribes in C++.
//
// Markup from outside (a server's template) goes through Load(text): it only creates registered types
// and sets their members, reads no file outside the package, and is bounded in size and depth.
// Everything runs on the UI thread.
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/ResourceDictionary.h"

namespace tarvolin::platform::ui::markup {

/// Markup that cannot be read: the line and column (1-based) where it went wrong, and why.
class XamlParseException : public Exception {
 public:
  XamlParseException(const std::string& reason, int line, int column, const std::string& source = {});
  int Line() const { return line_; }
  int Column() const { return column_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
  int line_;
  int column_;
};

/// Receives the named objects of a component's markup, numbered from 1 in document order.
class IComponentConnector {
 public:
  virtual ~IComponentConnector() = default;
  virtual void Connect(int connectionId, const std::any& target) = 0;
};

/// Bounds on one read.
struct XamlLimits {
  std::size_t MaxTextLength = 4 * 1024 * 1024;
  int MaxDepth = 128;
  std::size_t MaxObjects = 200000;
};

class XamlReader {
 public:
  /// A new object tree from markup text; throws XamlParseException.
  static std::any Load(const std::string& text);
  /// A new object tree from a package file ("ms-appx:///Themes/Generic.xaml").
  static std::any LoadFile(const std::string& uri);
  /// Reads a class's markup into `component` (the root element stands for it) and hands `connector`
  /// each named object. `component` may still be under construction.
  static void LoadComponent(DependencyObject& component, const std::string& uri,
                            IComponentConnector* connector = nullptr);
  static void LoadComponentFromText(DependencyObject& component, const std::string& text,
                                    IComponentConnector* connector = nullptr);
  /// The file of a package address; throws ArgumentException for anything outside the package.
  static std::filesystem::path PackagePath(const std::string& uri);
  /// Forgets the files read so far (tests that rewrite the package).
  static void ClearCache();
};

/// The application's resources and the theme: looked up after the element tree's own resources.
class XamlResources {
 public:
  /// The application-wide dictionary (filled by LoadApplicationResources or by code).
  static std::shared_ptr<ResourceDictionary> Application();
  /// Reads the application's markup ("ms-appx:///App.xaml" by default) into Application().
  static void LoadApplicationResources(const std::string& uri = "ms-appx:///App.xaml");
  /// The theme dictionary ("ms-appx:///Themes/Generic.xaml"), read once; its styles become the
  /// default styles of their target types.
  static std::shared_ptr<ResourceDictionary> Theme();
  static void EnsureThemeLoaded();
  /// The value of `key` in the application's resources, else the theme's (read first if need be);
  /// null when absent.
  static const std::any* Find(const std::string& key);

  /// The palette the theme's brushes start with (the terminal's, and the window's until it asks).
  static constexpr const char* DefaultTheme = "Dark";
  /// Gives the theme's brushes the colours of the theme dictionary `name` ("Light", "Dark"; the
  /// default theme for an unknown name), now or as soon as the theme is read. Nothing is drawn again
  /// by itself: the presenter repaints. UI thread.
  static void SetRequestedTheme(const std::string& name);
  static std::string RequestedTheme();
  /// The theme once it has been read, else null (never reads it).
  static std::shared_ptr<ResourceDictionary> LoadedTheme();
  /// Changes each time the theme's brushes take a palette (also when the theme is first read).
  static unsigned PaletteVersion();
};

}  // namespace tarvolin::platform::ui::markup
